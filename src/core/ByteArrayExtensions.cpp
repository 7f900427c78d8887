/*
 * Reads and patches integers and bit fields inside a byte span, and turns bytes into hexadecimal
 * text. The public functions first pass the caller's signed index through a check helper, which
 * throws or returns it as an unsigned offset. The loops that gather or spread the bytes do no
 * checking of their own, so that check has to come first. Nothing is kept between calls, and a
 * write touches the span only after its checks have passed.
 */
#include "core/ByteArrayExtensions.hpp"

#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"

namespace Varnok::ByteArrayExtensions {

namespace {

// The checks of every integer field but the little-endian 16-bit read, in
// the order callers observe them.
std::size_t CheckField(std::size_t size, std::int32_t index, std::size_t width) {
    // The order decides which error a caller sees. Four bytes read at index 0 from a 3-byte array
    // fail here as "data", although the end test below would also reject them.
    if (size < width) throw ArgumentException("data");
    // Both sides are widened to 64 bits because an index near the 32-bit maximum plus the width
    // would overflow. With 4 bytes and width 4, index 1 gives 5 > 4 and fails.
    if (static_cast<std::int64_t>(index) + static_cast<std::int64_t>(width) > static_cast<std::int64_t>(size)) {
        throw ArgumentOutOfRangeException("index");
    }
    // A negative index can pass the end test: -1 + 4 = 3 is not above a size of 4. Without this
    // line the cast below would turn it into a huge offset.
    if (index < 0) throw IndexOutOfRangeException();
    return static_cast<std::size_t>(index);
}

// For accesses to a single byte. An empty span rejects any index, since even 0 is not below its
// size.
std::size_t CheckByte(std::size_t size, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= size) throw IndexOutOfRangeException();
    return static_cast<std::size_t>(index);
}

void CheckPosition(std::uint8_t position) {
    if (position > 7) throw ArgumentOutOfRangeException("position");
}

// The position is checked first, so it is the one reported when both arguments are bad. The sum is
// formed as an int and cannot wrap at 256: position 7 with length 250 gives 257 and is refused.
void CheckBitField(std::uint8_t position, std::uint8_t length) {
    CheckPosition(position);
    if (length == 0 || position + length > 8) throw ArgumentOutOfRangeException("length");
}

// Length 3 gives 0x07. Length 8 gives 0x100 - 1 = 0xFF, which works because the shift is done in
// unsigned int rather than in a byte.
std::uint8_t Mask(std::uint8_t length) { return static_cast<std::uint8_t>((1U << length) - 1U); }

// Each step moves the earlier bytes up by eight bits, so the first byte ends as the most
// significant: 01 02 03 becomes 0x010203. A width above 4 would push the first bytes out of the
// result.
std::uint32_t ReadBig(std::span<const std::uint8_t> data, std::size_t at, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = (value << 8) | data[at + i];
    return value;
}

// The shift falls to 0 with the last byte. For width 3 it runs 16, 8, 0, so 0x00010203 is stored
// as 01 02 03.
void WriteBig(std::span<std::uint8_t> data, std::size_t at, std::size_t width, std::uint32_t value) {
    for (std::size_t i = 0; i < width; ++i) {
        data[at + i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
    }
}

void WriteLittle(std::span<std::uint8_t> data, std::size_t at, std::size_t width, std::uint32_t value) {
    for (std::size_t i = 0; i < width; ++i) data[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::uint16_t ReadLittleEndianUInt16(std::span<const std::uint8_t> data, std::int32_t index) {
    // A span shorter than two bytes also fails here as "index", not as "data" like the other
    // integer fields.
    if (index < 0 || static_cast<std::int64_t>(index) + 2 > static_cast<std::int64_t>(data.size())) {
        throw ArgumentOutOfRangeException("index");
    }
    const auto at = static_cast<std::size_t>(index);
    return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
}

std::uint32_t ReadLittleEndianUInt32(std::span<const std::uint8_t> data, std::int32_t index) {
    const auto at = CheckField(data.size(), index, 4);
    // The bytes are widened before shifting because a plain byte is promoted to signed int, where
    // 0x80 << 24 does not fit. The bytes 78 56 34 12 give 0x12345678.
    return static_cast<std::uint32_t>(data[at]) | (static_cast<std::uint32_t>(data[at + 1]) << 8) |
           (static_cast<std::uint32_t>(data[at + 2]) << 16) | (static_cast<std::uint32_t>(data[at + 3]) << 24);
}

std::uint16_t ReadBigEndianUInt16(std::span<const std::uint8_t> data, std::int32_t index) {
    return static_cast<std::uint16_t>(ReadBig(data, CheckField(data.size(), index, 2), 2));
}

std::uint32_t ReadBigEndianUInt24(std::span<const std::uint8_t> data, std::int32_t index) {
    return ReadBig(data, CheckField(data.size(), index, 3), 3);
}

std::uint32_t ReadBigEndianUInt32(std::span<const std::uint8_t> data, std::int32_t index) {
    return ReadBig(data, CheckField(data.size(), index, 4), 4);
}

void WriteLittleEndianUInt16(std::span<std::uint8_t> data, std::int32_t index, std::uint16_t value) {
    // CheckField runs while the arguments are evaluated, so a bad index throws before WriteLittle
    // stores its first byte. The other integer writers rely on the same order.
    WriteLittle(data, CheckField(data.size(), index, 2), 2, value);
}

void WriteLittleEndianUInt32(std::span<std::uint8_t> data, std::int32_t index, std::uint32_t value) {
    WriteLittle(data, CheckField(data.size(), index, 4), 4, value);
}

void WriteBigEndianUInt16(std::span<std::uint8_t> data, std::int32_t index, std::uint16_t value) {
    WriteBig(data, CheckField(data.size(), index, 2), 2, value);
}

void WriteBigEndianUInt24(std::span<std::uint8_t> data, std::int32_t index, std::uint32_t value) {
    WriteBig(data, CheckField(data.size(), index, 3), 3, value);
}

void WriteBigEndianUInt32(std::span<std::uint8_t> data, std::int32_t index, std::uint32_t value) {
    WriteBig(data, CheckField(data.size(), index, 4), 4, value);
}

std::uint8_t ReadData(std::span<const std::uint8_t> data, std::int32_t index, std::uint8_t position,
                      std::uint8_t length) {
    CheckBitField(position, length);
    const auto at = CheckByte(data.size(), index);
    // Byte 0xB4 with position 2 and length 3: shifted right it is 0x2D, and masking with 0x07
    // leaves 5.
    return static_cast<std::uint8_t>((data[at] >> position) & Mask(length));
}

void SetData(std::span<std::uint8_t> data, std::int32_t index, std::uint8_t position, std::uint8_t length,
             std::uint8_t value) {
    CheckBitField(position, length);
    const auto at = CheckByte(data.size(), index);
    const auto field = static_cast<std::uint8_t>(Mask(length) << position);
    // Clears the field, then puts in the masked value. For byte 0xFF, position 2, length 3 and
    // value 0x0A, the field is 0x1C, the value is cut to 2 and shifted to 0x08, and the result is
    // 0xE3 | 0x08 = 0xEB.
    data[at] = static_cast<std::uint8_t>((data[at] & ~field) | ((value & Mask(length)) << position));
}

bool ReadFlag(std::span<const std::uint8_t> data, std::int32_t index, std::uint8_t position) {
    const auto byte = data[CheckByte(data.size(), index)];
    CheckPosition(position);
    return ((byte >> position) & 1) != 0;
}

void SetFlag(std::span<std::uint8_t> data, std::int32_t index, std::uint8_t position, bool value) {
    CheckPosition(position);
    const auto at = CheckByte(data.size(), index);
    const auto bit = static_cast<std::uint8_t>(1U << position);
    data[at] = value ? static_cast<std::uint8_t>(data[at] | bit) : static_cast<std::uint8_t>(data[at] & ~bit);
}

std::string ToHexString(std::span<const std::uint8_t> data) { return ToHexString(data, ' '); }

std::string ToHexString(std::span<const std::uint8_t> data, char separator) {
    std::string text;
    // Two digits and a separator per byte, one character more than needed because no separator
    // precedes the first byte. An empty span yields an empty string.
    text.reserve(data.size() * 3);
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i != 0) text += separator;
        text += Text::Ascii::HexDigit(data[i] >> 4);
        // The whole byte is passed here, so the output depends on HexDigit using just the low four
        // bits.
        text += Text::Ascii::HexDigit(data[i]);
    }
    return text;
}

}  // namespace Varnok::ByteArrayExtensions
