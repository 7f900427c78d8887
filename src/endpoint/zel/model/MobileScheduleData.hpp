/*
 * Declares a small record that can be built from defaults, from a stream or from two values, and
 * written back to a stream.
 */
#pragma once
#include <cstdint>

#include "core/io/Stream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

// u16 mobile interval, u16 mobile start (4 bytes).
class MobileScheduleData {
public:
    MobileScheduleData() = default;
    explicit MobileScheduleData(IO::Stream& stream);
    MobileScheduleData(std::uint16_t mobileInterval, std::uint16_t mobileStart);

    // A default object is written as 05 00 00 00.
    std::uint16_t MobileInterval = 5;
    std::uint16_t MobileStart = 0;

    void WriteTo(IO::Stream& stream) const;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
