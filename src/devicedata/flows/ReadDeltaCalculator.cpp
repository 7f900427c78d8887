/*
 * Chooses the rule for the advance by read type first, then by known dials, then by interval, and
 * otherwise takes the plain difference with steps backwards counted as zero.
 */
#include "devicedata/flows/ReadDeltaCalculator.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace Varnok::Devices {

std::int64_t PowerOfTen(std::int32_t digits) {
    std::int64_t result = 1;
    for (std::int32_t i = 0; i < std::min(digits, 18); ++i) result *= 10;
    return result;
}

namespace {

// The candidate nearest zero: straight, rolled over forwards, rolled over backwards; the earlier wins a tie.
std::int64_t NearestCandidate(std::int64_t previous, std::int64_t current, std::int64_t modulus) {
    // With 4 digits, 9990 to 15 gives -9975, 25 and -19975, so the advance is 25; 15 to 9990 gives
    // -25, a small step back across zero.
    const std::int64_t candidates[] = {current - previous, modulus - previous + current, current - modulus - previous};
    std::int64_t best = candidates[0];
    for (const auto candidate : candidates)
        if (std::llabs(candidate) < std::llabs(best)) best = candidate;
    return best;
}

}  // namespace

ReadDeltaCalculator::ReadDeltaCalculator(std::optional<std::int32_t> interval, std::optional<std::int32_t> dials)
    : Interval(interval), Dials(dials) {}

std::int64_t ReadDeltaCalculator::CalculateDelta(std::int32_t previousValue, std::int32_t currentValue,
                                                 std::string_view type) const {
    if (type == "M") {
        // The register width is guessed from the longer value, within 4 to 9 digits: 99990 to 5
        // uses 100000 and gives 15.
        const auto digits = std::max(std::to_string(previousValue).size(), std::to_string(currentValue).size());
        const auto d = std::clamp<std::int32_t>(static_cast<std::int32_t>(digits), 4, 9);
        return NearestCandidate(previousValue, currentValue, PowerOfTen(d));
    }
    if (Dials) return NearestCandidate(previousValue, currentValue, PowerOfTen(*Dials));
    const std::int64_t delta = static_cast<std::int64_t>(currentValue) - previousValue;
    // A jump of more than three times the interval, either way, counts as no advance; a smaller
    // negative one is kept.
    if (Interval) return std::llabs(delta) > 3 * static_cast<std::int64_t>(*Interval) ? 0 : delta;
    return delta < 0 ? 0 : delta;
}

}  // namespace Varnok::Devices
