#pragma once
// The current-reading and dial-count items of an endpoint's programming
// screen, from plain values. The forms taking an optional give nothing for an
// absent value.
#include <cstdint>
#include <optional>

#include "viewmodel/items/ProgrammableItem.hpp"

namespace Varnok::Ostrel::Domain::View {

class ProgrammableParameters {
public:
    using Item = ViewModel::ProgrammableItem;

    ProgrammableParameters() = delete;

    // The reading as decimal text, up to nine digits.
    static Item EndpointCurrentReading(std::uint32_t reading);
    static std::optional<Item> EndpointCurrentReading(std::optional<std::uint32_t> reading);
    // The reading as a number; the 24-bit limits only tell the front end what
    // may be entered, a larger reading still builds.
    static Item VorEndpointCurrentReading(std::uint32_t reading);
    // The count as decimal text, chosen among the encoder digit counts.
    static Item EndpointDialCount(std::uint8_t count);
    static std::optional<Item> EndpointDialCount(std::optional<std::uint8_t> count);
};

}  // namespace Varnok::Ostrel::Domain::View
