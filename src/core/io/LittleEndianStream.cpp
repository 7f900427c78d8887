/*
 * Reads and writes multi-byte numbers with the least significant byte first. The work is done by
 * the ByteOrderCodec helpers, which get the order O as a template argument and BaseStream() as the
 * source or target. Signed integers pass through the unsigned methods of the same width, and
 * floating-point values travel as their bit patterns. The writers return the stream itself, so
 * calls can be chained.
 */
#include "core/io/LittleEndianStream.hpp"

#include <bit>

#include "core/io/ByteOrderCodec.hpp"

namespace Varnok::IO {

namespace {
// The one place that selects the byte order; it must stay a constant expression to serve as a
// template argument.
constexpr auto O = ByteOrderCodec::Order::LittleEndian;
using ByteOrderCodec::Assemble;
using ByteOrderCodec::FloatBits;
using ByteOrderCodec::WriteBytes;
using ByteOrderCodec::WriteFloatBits;
}  // namespace

// The constructors that take no encoding choose ASCII, and so does Create, which uses this one.
LittleEndianStream::LittleEndianStream(std::shared_ptr<Stream> stream)
    : StreamBase(std::move(stream), Text::Encoding::ASCII(), Identifier) {}
LittleEndianStream::LittleEndianStream(std::shared_ptr<Stream> stream, const Text::Encoding& encoding)
    : StreamBase(std::move(stream), encoding, Identifier) {}
LittleEndianStream::LittleEndianStream(Stream& stream) : StreamBase(stream, Text::Encoding::ASCII(), Identifier) {}
LittleEndianStream::LittleEndianStream(Stream& stream, const Text::Encoding& encoding)
    : StreamBase(stream, encoding, Identifier) {}

std::shared_ptr<StreamBase> LittleEndianStream::Create(std::shared_ptr<Stream> stream) {
    return std::make_shared<LittleEndianStream>(std::move(stream));
}

// The cast keeps the bit pattern: bytes FE FF are read as 0xFFFE and returned as -2.
std::int16_t LittleEndianStream::ReadInt16() { return static_cast<std::int16_t>(ReadUInt16()); }
std::uint16_t LittleEndianStream::ReadUInt16() {
    return static_cast<std::uint16_t>(Assemble<O, std::uint32_t>(BaseStream(), 2));
}
// Three bytes leave the top eight bits zero: 01 02 03 becomes 0x030201. There is no sign
// extension.
std::uint32_t LittleEndianStream::ReadUInt24() { return Assemble<O, std::uint32_t>(BaseStream(), 3); }
std::int32_t LittleEndianStream::ReadInt32() { return static_cast<std::int32_t>(ReadUInt32()); }
std::uint32_t LittleEndianStream::ReadUInt32() { return Assemble<O, std::uint32_t>(BaseStream(), 4); }
std::int64_t LittleEndianStream::ReadInt64() { return static_cast<std::int64_t>(ReadUInt64()); }
std::uint64_t LittleEndianStream::ReadUInt64() { return Assemble<O, std::uint64_t>(BaseStream(), 8); }
// bit_cast reinterprets the bits where a static_cast would convert the number: 0x3FF0000000000000
// becomes 1.0.
double LittleEndianStream::ReadDouble() { return std::bit_cast<double>(FloatBits<O, std::uint64_t>(BaseStream())); }
float LittleEndianStream::ReadSingle() { return std::bit_cast<float>(FloatBits<O, std::uint32_t>(BaseStream())); }

StreamBase& LittleEndianStream::WriteInt16(std::int16_t value) {
    return WriteUInt16(static_cast<std::uint16_t>(value));
}
StreamBase& LittleEndianStream::WriteUInt16(std::uint16_t value) {
    WriteBytes<O>(BaseStream(), value, 2);
    return *this;
}
StreamBase& LittleEndianStream::WriteUInt24(std::uint32_t value) {
    // Only three bytes are written, so a value has to be at most 0xFFFFFF to be read back
    // unchanged.
    WriteBytes<O>(BaseStream(), value, 3);
    return *this;
}
StreamBase& LittleEndianStream::WriteInt32(std::int32_t value) {
    return WriteUInt32(static_cast<std::uint32_t>(value));
}
StreamBase& LittleEndianStream::WriteUInt32(std::uint32_t value) {
    WriteBytes<O>(BaseStream(), value, 4);
    return *this;
}
StreamBase& LittleEndianStream::WriteInt64(std::int64_t value) {
    return WriteUInt64(static_cast<std::uint64_t>(value));
}
StreamBase& LittleEndianStream::WriteUInt64(std::uint64_t value) {
    WriteBytes<O>(BaseStream(), value, 8);
    return *this;
}
StreamBase& LittleEndianStream::WriteSingle(float value) {
    WriteFloatBits<O>(BaseStream(), std::bit_cast<std::uint32_t>(value));
    return *this;
}
StreamBase& LittleEndianStream::WriteDouble(double value) {
    WriteFloatBits<O>(BaseStream(), std::bit_cast<std::uint64_t>(value));
    return *this;
}

}  // namespace Varnok::IO
