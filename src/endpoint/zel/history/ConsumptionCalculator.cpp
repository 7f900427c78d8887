#include "endpoint/zel/history/ConsumptionCalculator.hpp"

#include <array>
#include <cstdlib>

namespace Varnok::Communication::Teskar {

std::int32_t ConsumptionCalculator::Calculate(std::uint32_t previousFullReading, std::uint32_t nextFullReading,
                                              std::uint32_t maxReadingValue) {
    // In 64 bits: with a roll-over beyond the signed range (ten dials) the
    // 32-bit sums would wrap and a plain step of 5 could come out as 3.
    const std::int64_t previous = previousFullReading;
    const std::int64_t next = nextFullReading;
    const std::int64_t max = maxReadingValue;
    const std::array<std::int64_t, 3> candidates{next - previous, next + (max - previous), next - max - previous};
    bool found = false;
    std::int64_t best = 0;
    for (std::int64_t candidate : candidates) {
        if (candidate >= max) continue;
        if (!found || std::llabs(candidate) < std::llabs(best)) {
            best = candidate;
            found = true;
        }
    }
    return found ? static_cast<std::int32_t>(best) : 0;
}

}  // namespace Varnok::Communication::Teskar
