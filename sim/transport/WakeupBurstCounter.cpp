/*
 * Adds each long enough run of zeros to the tally of the byte that ends it; the zero count
 * outlives a Count call, so a burst split over several pieces is counted once.
 */
#include "sim/transport/WakeupBurstCounter.hpp"

#include <fmt/format.h>

namespace Varnok::Testing {

void WakeupBurstCounter::Count(std::span<const uint8_t> bytes) {
    for (const uint8_t b : bytes) {
        if (b == 0x00) {
            ++zeros_;
            continue;
        }
        if (zeros_ >= MinimumZeros) {
            ++bursts_;
            ++tallies_[b].Bursts;
            // 240 zeros and one 0x87 add 240 + 1 = 241.
            tallies_[b].Bytes += zeros_ + 1;
        }
        zeros_ = 0;
    }
}

std::string WakeupBurstCounter::Describe() const {
    std::string text;
    for (std::size_t end = 1; end < tallies_.size(); ++end) {
        const auto& tally = tallies_[end];
        if (tally.Bursts == 0) continue;
        if (!text.empty()) text += "; ";
        text += fmt::format("{:02X}: {} in {} bytes", end, tally.Bursts, tally.Bytes);
    }
    return text;
}

}  // namespace Varnok::Testing
