/*
 * Cuts a byte stream into wake-ups and whole request frames for SimulatedRegister::Respond,
 * keeping an unfinished one under the mutex until a later Feed call completes it.
 */
#include "sim/transport/SimulatedLcdRegister.hpp"

namespace Varnok::Testing {

namespace {
constexpr uint8_t RequestStart = 0x82;
constexpr uint8_t WakeupEnd = 0x72;
}  // namespace

std::vector<uint8_t> SimulatedLcdRegister::Feed(std::span<const uint8_t> bytes) {
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<uint8_t> replies;
    const auto answer = [&](std::span<const uint8_t> written) {
        const auto reply = register_.Respond(written);
        replies.insert(replies.end(), reply.begin(), reply.end());
    };
    for (const uint8_t b : bytes) {
        if (!frame_.empty()) {
            frame_.push_back(b);
            // The length byte leaves out itself and the start byte: 82 02 11 and a checksum is
            // complete at 2 + 2 = 4 bytes.
            if (frame_.size() >= 2 && frame_.size() == static_cast<std::size_t>(frame_[1]) + 2) {
                answer(frame_);
                frame_.clear();
            }
            continue;
        }
        if (b == 0x00) {
            ++zeroRun_;
            continue;
        }
        if (b == WakeupEnd && zeroRun_ >= BurstZeros) {
            // One zero is enough for Respond to see a burst, so the counted run is not rebuilt.
            const uint8_t burst[] = {0x00, WakeupEnd};
            answer(burst);
        } else if (b == RequestStart) {
            frame_.push_back(b);
        }
        zeroRun_ = 0;
    }
    return replies;
}

}  // namespace Varnok::Testing
