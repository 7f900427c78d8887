#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/io/Stream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

// The endpoint's fixed-network settings: u16 time slot, interval, power
// level, and on second-generation endpoints an emergency offset (4 or 5 bytes).
class FixedConfiguration {
public:
    FixedConfiguration() = default;
    FixedConfiguration(IO::Stream& stream, bool isGen2);

    // A first-generation copy of the settings both generations share:
    // TimeSlot, Interval and PowerLevel. Kept out of the copy constructor so
    // that ordinary copies stay whole.
    static FixedConfiguration CopyOf(const FixedConfiguration& other);

    std::uint16_t TimeSlot = 0;
    std::uint8_t Interval = 0;
    std::uint8_t PowerLevel = 0;
    std::uint8_t EmergencyOffset = 0;
    // Not on the wire: given when reading.
    bool IsGen2() const { return isGen2_; }

    void WriteTo(IO::Stream& stream) const;
    std::vector<std::uint8_t> ToArray() const;
    std::string ToString() const;

private:
    bool isGen2_ = false;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
