/*
 * Implements the numeric fields of a StreamBase once for both byte orders, with O passed down to
 * the codec to decide where each byte belongs. Signed integers share the path of the unsigned
 * ones, and floating-point values are converted to and from integers of the same size. The objects
 * add no buffering or position of their own, so each call continues where the last one left the
 * wrapped stream.
 */
#include "core/io/ByteOrderStream.hpp"

#include <bit>

namespace Varnok::IO {

namespace {
using ByteOrderCodec::Assemble;
using ByteOrderCodec::FloatBits;
using ByteOrderCodec::Order;
using ByteOrderCodec::WriteBytes;
using ByteOrderCodec::WriteFloatBits;
}  // namespace

template <Order O>
ByteOrderStream<O>::ByteOrderStream(std::shared_ptr<Stream> stream)
    : StreamBase(std::move(stream), Text::Encoding::ASCII(), Identifier) {}
template <Order O>
ByteOrderStream<O>::ByteOrderStream(std::shared_ptr<Stream> stream, const Text::Encoding& encoding)
    : StreamBase(std::move(stream), encoding, Identifier) {}
template <Order O>
ByteOrderStream<O>::ByteOrderStream(Stream& stream) : StreamBase(stream, Text::Encoding::ASCII(), Identifier) {}
template <Order O>
ByteOrderStream<O>::ByteOrderStream(Stream& stream, const Text::Encoding& encoding)
    : StreamBase(stream, encoding, Identifier) {}

template <Order O>
std::shared_ptr<StreamBase> ByteOrderStream<O>::Create(std::shared_ptr<Stream> stream) {
    return std::make_shared<ByteOrderStream>(std::move(stream));
}

template <Order O>
std::int16_t ByteOrderStream<O>::ReadInt16() {
    return static_cast<std::int16_t>(ReadUInt16());
}
// Assembled in 32 bits and then cut to 16. With only the byte 01 left, little-endian gives
// 0xFFFFFF01, cut to 0xFF01, while big-endian gives 0xFFFF.
template <Order O>
std::uint16_t ByteOrderStream<O>::ReadUInt16() {
    return static_cast<std::uint16_t>(Assemble<O, std::uint32_t>(BaseStream(), 2));
}
// A result above 0xFFFFFF means the data ended inside the field: little-endian 01 02 and no third
// byte gives 0xFFFF0201.
template <Order O>
std::uint32_t ByteOrderStream<O>::ReadUInt24() {
    return Assemble<O, std::uint32_t>(BaseStream(), 3);
}
template <Order O>
std::int32_t ByteOrderStream<O>::ReadInt32() {
    return static_cast<std::int32_t>(ReadUInt32());
}
template <Order O>
std::uint32_t ByteOrderStream<O>::ReadUInt32() {
    return Assemble<O, std::uint32_t>(BaseStream(), 4);
}
template <Order O>
std::int64_t ByteOrderStream<O>::ReadInt64() {
    return static_cast<std::int64_t>(ReadUInt64());
}
template <Order O>
std::uint64_t ByteOrderStream<O>::ReadUInt64() {
    return Assemble<O, std::uint64_t>(BaseStream(), 8);
}
template <Order O>
double ByteOrderStream<O>::ReadDouble() {
    return std::bit_cast<double>(FloatBits<O, std::uint64_t>(BaseStream()));
}
// A field cut short can still look like an ordinary number: big-endian 3F 80 and then the end
// gives 0x3F80FFFF, about 1.008.
template <Order O>
float ByteOrderStream<O>::ReadSingle() {
    return std::bit_cast<float>(FloatBits<O, std::uint32_t>(BaseStream()));
}

// The cast keeps the two's complement bits, so -2 becomes 0xFFFE and goes out as FE FF
// little-endian or FF FE big-endian.
template <Order O>
StreamBase& ByteOrderStream<O>::WriteInt16(std::int16_t value) {
    return WriteUInt16(static_cast<std::uint16_t>(value));
}
template <Order O>
StreamBase& ByteOrderStream<O>::WriteUInt16(std::uint16_t value) {
    WriteBytes<O>(BaseStream(), value, 2);
    return *this;
}
// The top byte of value is dropped silently, in either order.
template <Order O>
StreamBase& ByteOrderStream<O>::WriteUInt24(std::uint32_t value) {
    WriteBytes<O>(BaseStream(), value, 3);
    return *this;
}
template <Order O>
StreamBase& ByteOrderStream<O>::WriteInt32(std::int32_t value) {
    return WriteUInt32(static_cast<std::uint32_t>(value));
}
template <Order O>
StreamBase& ByteOrderStream<O>::WriteUInt32(std::uint32_t value) {
    WriteBytes<O>(BaseStream(), value, 4);
    return *this;
}
template <Order O>
StreamBase& ByteOrderStream<O>::WriteInt64(std::int64_t value) {
    return WriteUInt64(static_cast<std::uint64_t>(value));
}
template <Order O>
StreamBase& ByteOrderStream<O>::WriteUInt64(std::uint64_t value) {
    WriteBytes<O>(BaseStream(), value, 8);
    return *this;
}
template <Order O>
StreamBase& ByteOrderStream<O>::WriteSingle(float value) {
    WriteFloatBits<O>(BaseStream(), std::bit_cast<std::uint32_t>(value));
    return *this;
}
template <Order O>
StreamBase& ByteOrderStream<O>::WriteDouble(double value) {
    WriteFloatBits<O>(BaseStream(), std::bit_cast<std::uint64_t>(value));
    return *this;
}

// The header declares both instantiations extern, so these lines supply the member code other
// sources link to. A further order would need its own line here.
template class ByteOrderStream<Order::LittleEndian>;
template class ByteOrderStream<Order::BigEndian>;

}  // namespace Varnok::IO
