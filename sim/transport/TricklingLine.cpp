/*
 * Works out from the clock how many bytes have arrived, with no thread or queue. Arrived sleeps
 * until the next byte is due or the wait is over, and the reads compare its result with taken_:
 * equal means nothing came. A bounded read then reports -1 or 0, while one with a wait of
 * PortReadTimeout or more throws.
 */
#include "sim/transport/TricklingLine.hpp"

#include <algorithm>
#include <utility>

#include "core/Exceptions.hpp"

namespace Varnok::Testing {

TricklingLine::TricklingLine(Services::IClock& clock, std::vector<uint8_t> bytes, Services::Milliseconds perByte)
    : clock_(clock), bytes_(std::move(bytes)), perByte_(perByte), start_(clock.Now()) {}

// Needs perByte_ above zero. Only whole intervals count: at 100 ms per byte, 250 ms after the
// start gives 2.
std::size_t TricklingLine::ArrivedBy(Services::Milliseconds at) const {
    return std::min(bytes_.size(), static_cast<std::size_t>((at - start_) / perByte_));
}

std::size_t TricklingLine::Arrived(Services::Milliseconds wait) {
    const auto now = clock_.Now();
    if (ArrivedBy(now) > taken_) return ArrivedBy(now);
    if (taken_ == bytes_.size()) {
        clock_.Sleep(wait);
        return taken_;
    }
    // With 2 bytes taken at 100 ms each, the third is due at 300 ms; at 250 ms this sleeps 50 ms,
    // or less if the wait is shorter.
    const auto next = start_ + perByte_ * static_cast<int64_t>(taken_ + 1);
    clock_.Sleep(std::min(wait, next - now));
    return ArrivedBy(clock_.Now());
}

int32_t TricklingLine::ReadByteWithin(std::chrono::milliseconds wait) {
    if (wait >= PortReadTimeout) return ReadByte();
    if (Arrived(std::max(wait, Services::Milliseconds{0})) == taken_) return -1;
    return bytes_[taken_++];
}

int32_t TricklingLine::ReadByte() {
    if (Arrived(PortReadTimeout) == taken_) throw TimeoutException();
    return bytes_[taken_++];
}

int32_t TricklingLine::ReadWithin(std::span<uint8_t> buffer, std::size_t offset, std::size_t count,
                                  std::chrono::milliseconds wait) {
    if (wait >= PortReadTimeout) return Read(buffer, offset, count);
    return Take(buffer, offset, count, Arrived(std::max(wait, Services::Milliseconds{0})));
}

int32_t TricklingLine::Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) {
    if (count == 0) return 0;
    const std::size_t arrived = Arrived(PortReadTimeout);
    if (arrived == taken_) throw TimeoutException();
    return Take(buffer, offset, count, arrived);
}

int32_t TricklingLine::Take(std::span<uint8_t> buffer, std::size_t offset, std::size_t count, std::size_t arrived) {
    // arrived must be at least taken_, or the unsigned difference wraps; the buffer needs room for
    // n bytes from offset.
    const std::size_t n = std::min(count, arrived - taken_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(taken_), n,
                buffer.begin() + static_cast<std::ptrdiff_t>(offset));
    taken_ += n;
    return static_cast<int32_t>(n);
}

}  // namespace Varnok::Testing
