#pragma once
// Counts the wake-up bursts in a byte stream that arrives in pieces: a run of
// at least MinimumZeros zero bytes ended by a non-zero byte is one burst,
// whichever family's it is (1000 x 00 + 95, 240 x 00 + 87, 1000 x 00 + 72).
// Bursts are told apart by the byte that ends them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace Varnok::Testing {

class WakeupBurstCounter {
public:
    static constexpr std::size_t MinimumZeros = 200;

    struct Tally {
        std::size_t Bursts = 0;
        // Zeros and end bytes together.
        std::size_t Bytes = 0;
    };

    void Count(std::span<const uint8_t> bytes);

    std::size_t Bursts() const { return bursts_; }
    const Tally& EndingWith(uint8_t end) const { return tallies_[end]; }
    // "87: 1 in 241 bytes; 95: 2 in 2002 bytes", by end byte; empty without bursts.
    std::string Describe() const;

private:
    std::size_t zeros_ = 0;
    std::size_t bursts_ = 0;
    std::array<Tally, 256> tallies_{};
};

}  // namespace Varnok::Testing
