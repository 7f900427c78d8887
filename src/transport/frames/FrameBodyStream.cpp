/*
 * Keeps a position over a fixed view of shared bytes; reads copy from the view and advance it,
 * seeks move it, and writes are refused. The position can lie beyond the end, where reads report
 * the end of the stream. There is no locking, so concurrent users must coordinate.
 */
#include "transport/frames/FrameBodyStream.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/Exceptions.hpp"

namespace Varnok::Communication::Frames {

namespace {

// A position may pass the end, as on a memory stream, within the same bound.
constexpr std::int64_t MaxPosition = std::numeric_limits<std::int32_t>::max();
constexpr const char* LengthMessage = "Stream length must be non-negative and less than 2^31 - 1 - origin.";

[[noreturn]] void RefuseWriting() { throw NotSupportedException("Stream does not support writing."); }

}  // namespace

// bytes_ is held only to keep the memory behind body_ alive.
FrameBodyStream::FrameBodyStream(std::shared_ptr<const std::vector<uint8_t>> bytes, std::span<const uint8_t> body)
    : bytes_(std::move(bytes)), body_(body) {}

void FrameBodyStream::SetPosition(std::int64_t position) {
    if (position < 0) throw ArgumentOutOfRangeException("value", "Non-negative number required.");
    if (position > MaxPosition) throw ArgumentOutOfRangeException("value", LengthMessage);
    position_ = position;
}

std::int64_t FrameBodyStream::Seek(std::int64_t offset, IO::SeekOrigin origin) {
    // Checked before the addition: with both operands bounded above and the base never negative,
    // the 64-bit sum cannot overflow.
    if (offset > MaxPosition) throw ArgumentOutOfRangeException("offset", LengthMessage);
    const std::int64_t base = origin == IO::SeekOrigin::Current ? position_
                              : origin == IO::SeekOrigin::End   ? Length()
                                                                : 0;
    // With length 10, an offset of -3 from the end gives 7, and +5 gives 15, which is allowed. A
    // refused target leaves the position unchanged.
    const std::int64_t target = base + offset;
    if (target < 0) throw IOException("An attempt was made to move the position before the beginning of the stream.");
    if (target > MaxPosition) throw ArgumentOutOfRangeException("offset", LengthMessage);
    position_ = target;
    return position_;
}

void FrameBodyStream::SetLength(std::int64_t length) {
    // A length out of range gets the argument error first; a valid one is still refused.
    if (length < 0 || length > MaxPosition) throw ArgumentOutOfRangeException("value", LengthMessage);
    RefuseWriting();
}

std::int32_t FrameBodyStream::Read(std::span<std::uint8_t> buffer) {
    // This must precede the subtraction, which would go negative past the end and become a huge
    // count. With length 10, position 8 and a buffer of 4, two bytes are copied.
    if (position_ >= Length() || buffer.empty()) return 0;
    const auto n = std::min(static_cast<std::size_t>(Length() - position_), buffer.size());
    std::memcpy(buffer.data(), body_.data() + position_, n);
    position_ += static_cast<std::int64_t>(n);
    return static_cast<std::int32_t>(n);
}

// Bytes come back as 0 to 255, so -1 is unambiguous as the end.
std::int32_t FrameBodyStream::ReadByte() {
    if (position_ >= Length()) return -1;
    return body_[static_cast<std::size_t>(position_++)];
}

void FrameBodyStream::Write(std::span<const std::uint8_t>) { RefuseWriting(); }

void FrameBodyStream::WriteByte(std::uint8_t) { RefuseWriting(); }

}  // namespace Varnok::Communication::Frames
