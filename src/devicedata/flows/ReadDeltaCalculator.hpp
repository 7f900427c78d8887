#pragma once
// The advance of a register between two reads, with the register's roll-over.
#include <cstdint>
#include <optional>
#include <string_view>

namespace Varnok::Devices {

// 10 to the power `digits`, in 64 bits. Digit counts beyond what a 64-bit value holds give 10^18 (larger than
// any 32-bit register value, so a roll-over through it is never the nearest candidate); below 0 gives 1.
std::int64_t PowerOfTen(std::int32_t digits);

class ReadDeltaCalculator {
public:
    // Aggregation period of the device, in seconds.
    std::optional<std::int32_t> Interval;
    // Number of digits of the register.
    std::optional<std::int32_t> Dials;

    ReadDeltaCalculator(std::optional<std::int32_t> interval, std::optional<std::int32_t> dials);

    // Computed in 64 bits, so a wide register or a roll-over sum past the 32-bit range stays exact.
    std::int64_t CalculateDelta(std::int32_t previousValue, std::int32_t currentValue, std::string_view type) const;
};

}  // namespace Varnok::Devices
