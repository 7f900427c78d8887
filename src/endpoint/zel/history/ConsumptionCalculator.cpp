#include "endpoint/zel/history/ConsumptionCalculator.hpp"

#include <array>
#include <cstdlib>

namespace Varnok::Communication::Teskar {

std::int32_t ConsumptionCalculator::Calculate(std::uint32_t previousFullReading, std::uint32_t nextFullReading,
                                              std::uint32_t maxReadingValue) {
    // Unsigned arithmetic wraps exactly as the 32-bit signed sums would.
    const std::array<std::int32_t, 3> candidates{
        static_cast<std::int32_t>(nextFullReading - previousFullReading),
        static_cast<std::int32_t>(nextFullReading + (maxReadingValue - previousFullReading)),
        static_cast<std::int32_t>(nextFullReading - maxReadingValue - previousFullReading),
    };
    bool found = false;
    std::int32_t best = 0;
    for (std::int32_t candidate : candidates) {
        // Compared as 64-bit values: a maximum above the signed range keeps every candidate.
        if (static_cast<std::int64_t>(candidate) >= static_cast<std::int64_t>(maxReadingValue)) continue;
        // The magnitude of the most negative value does not fit 32 bits.
        if (!found || std::llabs(candidate) < std::llabs(best)) {
            best = candidate;
            found = true;
        }
    }
    return found ? best : 0;
}

}  // namespace Varnok::Communication::Teskar
