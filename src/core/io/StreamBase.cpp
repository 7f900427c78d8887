/*
 * Wraps one byte stream and supplies the operations that do not depend on byte order: raw blocks,
 * single bytes, seeking, and strings, which go through StreamExtensions. Nothing is buffered here,
 * so each call moves the wrapped stream's own position and the order of calls is the order of
 * bytes. Seeks and writes return the object so that calls can be chained.
 */
#include "core/io/StreamBase.hpp"

#include <string>

#include "core/Exceptions.hpp"
#include "core/io/StreamExtensions.hpp"

namespace Varnok::IO {

namespace {
// Run before a pointer is stored, so the other methods can use baseStream_ without a null test.
std::shared_ptr<Stream> Checked(std::shared_ptr<Stream> stream) {
    if (!stream) throw ArgumentNullException("stream");
    return stream;
}
}  // namespace

// The encoding is kept by address, so it must outlive this object.
StreamBase::StreamBase(std::shared_ptr<Stream> stream, const Text::Encoding& encoding, std::uint8_t streamIdentifier)
    : baseStream_(Checked(std::move(stream))), encoding_(&encoding), streamIdentifier_(streamIdentifier) {}

StreamBase::StreamBase(Stream& stream, const Text::Encoding& encoding, std::uint8_t streamIdentifier)
    : baseStream_(std::shared_ptr<Stream>(&stream, [](Stream*) {})),
      encoding_(&encoding),
      streamIdentifier_(streamIdentifier) {}

// A null argument throws before the assignment, which leaves the old stream in place.
void StreamBase::SetBaseStream(std::shared_ptr<Stream> stream) { baseStream_ = Checked(std::move(stream)); }

bool StreamBase::HasData(std::int32_t length) const {
    return baseStream_->Position() + length <= baseStream_->Length();
}

std::int32_t StreamBase::GetStringLength(std::string_view value) const {
    // The NUL is added before counting so that it takes the width the encoding gives it: "abc" in
    // ASCII counts 4.
    std::string withNul(value);
    withNul.push_back('\0');
    return encoding_->GetByteCount(withNul);
}

std::int32_t StreamBase::Read(std::span<std::uint8_t> buffer, std::int32_t offset, std::int32_t count) {
    return baseStream_->Read(buffer, offset, count);
}

std::vector<std::uint8_t> StreamBase::Read(std::int32_t count) {
    // Must come before the cast, which would turn a negative count into a huge size.
    if (count < 0) throw ArgumentOutOfRangeException("count", "Non-negative number required.");
    std::vector<std::uint8_t> data(static_cast<std::size_t>(count));
    baseStream_->Read(std::span<std::uint8_t>(data), 0, count);
    return data;
}

// The mask turns the end marker -1 into 0xFF, which ReadSByte casts back to -1.
std::uint8_t StreamBase::ReadByte() { return static_cast<std::uint8_t>(baseStream_->ReadByte() & 0xFF); }

std::int8_t StreamBase::ReadSByte() { return static_cast<std::int8_t>(ReadByte()); }

std::uint16_t StreamBase::ReadUInt16(std::uint16_t size) {
    switch (size) {
        case 1: return ReadByte();
        case 2: return ReadUInt16();
        default: throw ArgumentOutOfRangeException("size", "size has to be a value of 1 or 2 bytes");
    }
}

std::string StreamBase::ReadString() { return StreamExtensions::ReadString(*baseStream_, *encoding_); }

std::string StreamBase::ReadStringToEnd() { return StreamExtensions::ReadStringToEnd(*baseStream_, *encoding_); }

StreamBase& StreamBase::Seek(std::int64_t offset) { return Seek(offset, SeekOrigin::Current); }

StreamBase& StreamBase::Seek(std::int64_t offset, SeekOrigin origin) {
    baseStream_->Seek(offset, origin);
    return *this;
}

StreamBase& StreamBase::SeekToBeginning() { return Seek(0, SeekOrigin::Begin); }

StreamBase& StreamBase::Write(std::span<const std::uint8_t> data) {
    baseStream_->Write(data);
    return *this;
}

StreamBase& StreamBase::Write(std::span<const std::uint8_t> data, std::int32_t offset, std::int32_t count) {
    baseStream_->Write(data, offset, count);
    return *this;
}

StreamBase& StreamBase::WriteByte(std::uint8_t value) {
    baseStream_->WriteByte(value);
    return *this;
}

StreamBase& StreamBase::WriteString(std::optional<std::string_view> value) {
    StreamExtensions::WriteString(*baseStream_, value, *encoding_);
    return *this;
}

StreamBase& StreamBase::WriteString(std::optional<std::string_view> value, std::int32_t length) {
    // The count is made signed so that a negative length compares as less than it and reaches the
    // throw; empty or absent text skips both and writes just the NUL. The length limits the text,
    // not the terminator: "HELLO" with length 3 writes "HEL" and a NUL, 4 bytes in ASCII.
    if (value && !value->empty() && static_cast<std::int64_t>(Text::CharacterCount(*value)) > length) {
        if (length < 0) throw ArgumentOutOfRangeException("length", "Length cannot be less than zero.");
        value = Text::FirstCharacters(*value, static_cast<std::size_t>(length));
    }
    return WriteString(value);
}

}  // namespace Varnok::IO
