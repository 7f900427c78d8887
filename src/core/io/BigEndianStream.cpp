/*
 * Reads and writes fixed-width numbers most significant byte first over the stream that StreamBase
 * wraps. Integers go through Assemble and WriteBytes, the signed forms by way of the unsigned
 * ones, while floating-point values travel as their raw bit patterns. Fields carry no length or
 * type, so reads must follow the order and widths of the writes. End of data is not reported as
 * such: missing bytes turn into one bits.
 */
#include "core/io/BigEndianStream.hpp"

#include <bit>

#include "core/io/ByteOrderCodec.hpp"

namespace Varnok::IO {

namespace {
constexpr auto O = ByteOrderCodec::Order::BigEndian;
using ByteOrderCodec::Assemble;
using ByteOrderCodec::FloatBits;
using ByteOrderCodec::WriteBytes;
using ByteOrderCodec::WriteFloatBits;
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
// Bytes 12 34 give 0x1234. If the second byte is missing, the working value is all ones and the
// cast leaves 0xFFFF, which ReadInt16 returns as -1.
std::uint16_t BigEndianStream::ReadUInt16() {
    return static_cast<std::uint16_t>(Assemble<O, std::uint32_t>(BaseStream(), 2));
}
// A complete field leaves the upper 8 bits zero; one without its last byte gives 0xFFFFFFFF,
// outside the 24-bit range.
std::uint32_t BigEndianStream::ReadUInt24() { return Assemble<O, std::uint32_t>(BaseStream(), 3); }
std::int32_t BigEndianStream::ReadInt32() { return static_cast<std::int32_t>(ReadUInt32()); }
std::uint32_t BigEndianStream::ReadUInt32() { return Assemble<O, std::uint32_t>(BaseStream(), 4); }
std::int64_t BigEndianStream::ReadInt64() { return static_cast<std::int64_t>(ReadUInt64()); }
std::uint64_t BigEndianStream::ReadUInt64() { return Assemble<O, std::uint64_t>(BaseStream(), 8); }
double BigEndianStream::ReadDouble() { return std::bit_cast<double>(FloatBits<O, std::uint64_t>(BaseStream())); }
float BigEndianStream::ReadSingle() { return std::bit_cast<float>(FloatBits<O, std::uint32_t>(BaseStream())); }

StreamBase& BigEndianStream::WriteInt16(std::int16_t value) { return WriteUInt16(static_cast<std::uint16_t>(value)); }
StreamBase& BigEndianStream::WriteUInt16(std::uint16_t value) {
    WriteBytes<O>(BaseStream(), value, 2);
    return *this;
}
// Only the low 24 bits go out, with no range check: 0x12345678 is written as 34 56 78.
StreamBase& BigEndianStream::WriteUInt24(std::uint32_t value) {
    WriteBytes<O>(BaseStream(), value, 3);
    return *this;
}
StreamBase& BigEndianStream::WriteInt32(std::int32_t value) { return WriteUInt32(static_cast<std::uint32_t>(value)); }
StreamBase& BigEndianStream::WriteUInt32(std::uint32_t value) {
    WriteBytes<O>(BaseStream(), value, 4);
    return *this;
}
StreamBase& BigEndianStream::WriteInt64(std::int64_t value) { return WriteUInt64(static_cast<std::uint64_t>(value)); }
StreamBase& BigEndianStream::WriteUInt64(std::uint64_t value) {
    WriteBytes<O>(BaseStream(), value, 8);
    return *this;
}
// 1.0f has the bits 0x3F800000 and is written as 3F 80 00 00.
StreamBase& BigEndianStream::WriteSingle(float value) {
    WriteFloatBits<O>(BaseStream(), std::bit_cast<std::uint32_t>(value));
    return *this;
}
StreamBase& BigEndianStream::WriteDouble(double value) {
    WriteFloatBits<O>(BaseStream(), std::bit_cast<std::uint64_t>(value));
    return *this;
}

}  // namespace Varnok::IO
