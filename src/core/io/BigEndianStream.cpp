#include "core/io/BigEndianStream.hpp"

#include <array>
#include <bit>

namespace Varnok::IO {

namespace {
// Each byte of the single-byte read (-1 at the end of data) is taken as a
// signed integer of the working width, shifted to its place and OR-ed, so a
// missing byte sets every bit from its own place upwards.
template <class Work>
Work Assemble(Stream& s, int count) {
    Work value = 0;
    for (int i = 0; i < count; ++i) {
        const auto b = static_cast<Work>(static_cast<std::make_signed_t<Work>>(s.ReadByte()));
        value |= static_cast<Work>(b << (8 * (count - 1 - i)));
    }
    return value;
}

template <class Bits>
Bits FloatBits(Stream& s) {
    Bits bits = 0;
    for (std::size_t i = 0; i < sizeof(Bits); ++i) {
        const auto b = static_cast<std::uint8_t>(s.ReadByte() & 0xFF);  // a missing byte is 0xFF
        bits |= static_cast<Bits>(static_cast<Bits>(b) << (8 * (sizeof(Bits) - 1 - i)));
    }
    return bits;
}

template <class Bits>
void WriteFloatBits(Stream& s, Bits bits) {
    std::array<std::uint8_t, sizeof(Bits)> bytes{};
    for (std::size_t i = 0; i < sizeof(Bits); ++i)
        bytes[i] = static_cast<std::uint8_t>(bits >> (8 * (sizeof(Bits) - 1 - i)));
    s.Write(std::span<const std::uint8_t>(bytes));
}

template <class T>
void WriteBytes(Stream& s, T value, int count) {
    for (int i = 0; i < count; ++i) s.WriteByte(static_cast<std::uint8_t>(value >> (8 * (count - 1 - i))));
}
}  // namespace

BigEndianStream::BigEndianStream(std::shared_ptr<Stream> stream)
    : StreamBase(std::move(stream), Text::Encoding::ASCII(), Identifier) {}
BigEndianStream::BigEndianStream(std::shared_ptr<Stream> stream, const Text::Encoding& encoding)
    : StreamBase(std::move(stream), encoding, Identifier) {}
BigEndianStream::BigEndianStream(Stream& stream) : StreamBase(stream, Text::Encoding::ASCII(), Identifier) {}
BigEndianStream::BigEndianStream(Stream& stream, const Text::Encoding& encoding)
    : StreamBase(stream, encoding, Identifier) {}

std::shared_ptr<StreamBase> BigEndianStream::Create(std::shared_ptr<Stream> stream) {
    return std::make_shared<BigEndianStream>(std::move(stream));
}

std::int16_t BigEndianStream::ReadInt16() { return static_cast<std::int16_t>(ReadUInt16()); }
std::uint16_t BigEndianStream::ReadUInt16() {
    return static_cast<std::uint16_t>(Assemble<std::uint32_t>(BaseStream(), 2));
}
std::uint32_t BigEndianStream::ReadUInt24() { return Assemble<std::uint32_t>(BaseStream(), 3); }
std::int32_t BigEndianStream::ReadInt32() { return static_cast<std::int32_t>(ReadUInt32()); }
std::uint32_t BigEndianStream::ReadUInt32() { return Assemble<std::uint32_t>(BaseStream(), 4); }
std::int64_t BigEndianStream::ReadInt64() { return static_cast<std::int64_t>(ReadUInt64()); }
std::uint64_t BigEndianStream::ReadUInt64() { return Assemble<std::uint64_t>(BaseStream(), 8); }
double BigEndianStream::ReadDouble() { return std::bit_cast<double>(FloatBits<std::uint64_t>(BaseStream())); }
float BigEndianStream::ReadSingle() { return std::bit_cast<float>(FloatBits<std::uint32_t>(BaseStream())); }

StreamBase& BigEndianStream::WriteInt16(std::int16_t value) { return WriteUInt16(static_cast<std::uint16_t>(value)); }
StreamBase& BigEndianStream::WriteUInt16(std::uint16_t value) {
    WriteBytes(BaseStream(), value, 2);
    return *this;
}
StreamBase& BigEndianStream::WriteUInt24(std::uint32_t value) {
    WriteBytes(BaseStream(), value, 3);
    return *this;
}
StreamBase& BigEndianStream::WriteInt32(std::int32_t value) { return WriteUInt32(static_cast<std::uint32_t>(value)); }
StreamBase& BigEndianStream::WriteUInt32(std::uint32_t value) {
    WriteBytes(BaseStream(), value, 4);
    return *this;
}
StreamBase& BigEndianStream::WriteInt64(std::int64_t value) { return WriteUInt64(static_cast<std::uint64_t>(value)); }
StreamBase& BigEndianStream::WriteUInt64(std::uint64_t value) {
    WriteBytes(BaseStream(), value, 8);
    return *this;
}
StreamBase& BigEndianStream::WriteSingle(float value) {
    WriteFloatBits(BaseStream(), std::bit_cast<std::uint32_t>(value));
    return *this;
}
StreamBase& BigEndianStream::WriteDouble(double value) {
    WriteFloatBits(BaseStream(), std::bit_cast<std::uint64_t>(value));
    return *this;
}

}  // namespace Varnok::IO
