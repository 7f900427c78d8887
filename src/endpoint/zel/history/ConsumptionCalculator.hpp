#pragma once
// Consumption between two register readings, allowing for the register
// having wrapped past its maximum in either direction.
#include <cstdint>

namespace Varnok::Communication::Teskar {

class ConsumptionCalculator {
public:
    ConsumptionCalculator() = delete;

    // The smallest in magnitude of next - previous, next + (max - previous)
    // and next - max - previous (32-bit signed, wrapping) that is below
    // `maxReadingValue`; 0 when none is. Equal magnitudes keep the earlier.
    static std::int32_t Calculate(std::uint32_t previousFullReading, std::uint32_t nextFullReading,
                                  std::uint32_t maxReadingValue);
};

}  // namespace Varnok::Communication::Teskar
