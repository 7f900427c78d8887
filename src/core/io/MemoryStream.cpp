/*
 * Holds the bytes in one vector and keeps a separate position that may lie beyond their end. Reads
 * copy out from the position, writes overwrite or extend the vector there, and both advance it.
 * Write and WriteByte check permission and room before they touch either, so a refused write
 * leaves the stream as it was.
 */
#include "core/io/MemoryStream.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/Exceptions.hpp"

namespace Varnok::IO {

MemoryStream::MemoryStream(std::vector<std::uint8_t> data, bool writable)
    : data_(std::move(data)), writable_(writable) {}

MemoryStream::MemoryStream(std::span<const std::uint8_t> data, bool writable)
    : data_(data.begin(), data.end()), writable_(writable) {}

namespace {

// The largest length and position of a memory stream, as on the platform.
constexpr std::int64_t MaxLength = std::numeric_limits<std::int32_t>::max();
constexpr const char* LengthMessage = "Stream length must be non-negative and less than 2^31 - 1 - origin.";

}  // namespace

void MemoryStream::SetPosition(std::int64_t position) {
    if (position < 0) throw ArgumentOutOfRangeException("value", "Non-negative number required.");
    if (position > MaxLength) throw ArgumentOutOfRangeException("value", LengthMessage);
    position_ = position;
}

std::int64_t MemoryStream::Seek(std::int64_t offset, SeekOrigin origin) {
    // Checked before the sum, which could otherwise overflow.
    if (offset > MaxLength) throw ArgumentOutOfRangeException("offset", LengthMessage);
    std::int64_t base = 0;
    switch (origin) {
        case SeekOrigin::Begin: base = 0; break;
        case SeekOrigin::Current: base = position_; break;
        // Offsets from the end are normally negative: with 10 bytes, -4 leads to position 6.
        case SeekOrigin::End: base = Length(); break;
    }
    // A very negative offset cannot overflow, because base is never below zero.
    const std::int64_t target = base + offset;
    if (target < 0) throw IOException("An attempt was made to move the position before the beginning of the stream.");
    if (target > MaxLength) throw ArgumentOutOfRangeException("offset", LengthMessage);
    position_ = target;
    return position_;
}

void MemoryStream::CheckRoomFor(std::size_t count) const {
    // Compares against the room left instead of adding, which avoids overflow. The position never
    // exceeds MaxLength, so the difference is not negative: at 2147483646 one more byte fits and
    // two throw.
    if (static_cast<std::uint64_t>(count) > static_cast<std::uint64_t>(MaxLength - position_))
        throw IOException("Stream was too long.");
}

void MemoryStream::CheckWritable() const {
    if (!writable_) throw NotSupportedException("Stream does not support writing.");
}

void MemoryStream::SetLength(std::int64_t length) {
    if (length < 0 || length > MaxLength) throw ArgumentOutOfRangeException("value", LengthMessage);
    CheckWritable();
    data_.resize(static_cast<std::size_t>(length));
    // Shrinking pulls the position back to the new end, for example from 8 to 5 when cut to 5
    // bytes; growing leaves it alone.
    position_ = std::min(position_, length);
}

std::int32_t MemoryStream::Read(std::span<std::uint8_t> buffer) {
    // The position can be past the end, and the subtraction below would then turn into a huge
    // unsigned count.
    if (position_ >= Length() || buffer.empty()) return 0;
    const auto available = static_cast<std::size_t>(Length() - position_);
    const auto n = std::min(available, buffer.size());
    std::memcpy(buffer.data(), data_.data() + position_, n);
    position_ += static_cast<std::int64_t>(n);
    return static_cast<std::int32_t>(n);
}

std::int32_t MemoryStream::ReadByte() {
    if (position_ >= Length()) return -1;
    return data_[static_cast<std::size_t>(position_++)];
}

void MemoryStream::Write(std::span<const std::uint8_t> buffer) {
    CheckWritable();
    // An empty write returns before the resize, so it does not extend the stream even when the
    // position is beyond the end.
    if (buffer.empty()) return;
    CheckRoomFor(buffer.size());
    const auto end = static_cast<std::size_t>(position_) + buffer.size();
    // With 3 bytes and position 5, writing two bytes gives length 7, bytes 3 and 4 being zero. A
    // write inside the data keeps the bytes after it.
    if (end > data_.size()) data_.resize(end);
    std::memcpy(data_.data() + position_, buffer.data(), buffer.size());
    position_ = static_cast<std::int64_t>(end);
}

void MemoryStream::WriteByte(std::uint8_t value) {
    CheckWritable();
    CheckRoomFor(1);
    const auto at = static_cast<std::size_t>(position_);
    if (at >= data_.size()) data_.resize(at + 1);
    data_[at] = value;
    ++position_;
}

}  // namespace Varnok::IO
