#pragma once
// The kind of device a device record describes. The values are stored and
// exchanged; never renumber them.
#include <array>
#include <cstdint>

#include "core/EnumNames.hpp"

namespace Varnok::Devices::Model {

enum class DeviceType : std::int32_t {
    Endpoint = 0,
    Gateway = 1,
    Repeater = 2,
    Handheld = 3,
    Meter = 4,
};

}  // namespace Varnok::Devices::Model

namespace Varnok {

template <>
struct EnumNames<Devices::Model::DeviceType> {
    using E = Devices::Model::DeviceType;
    static constexpr std::array<EnumEntry<E>, 5> Entries{{
        {E::Endpoint, "Endpoint"},
        {E::Gateway, "Gateway"},
        {E::Repeater, "Repeater"},
        {E::Handheld, "Handheld"},
        {E::Meter, "Meter"},
    }};
};

}  // namespace Varnok
