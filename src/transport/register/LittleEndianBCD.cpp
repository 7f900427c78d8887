/*
 * Converts between unsigned numbers and packed-decimal bytes with the lowest digits first, and
 * renders serial numbers as text. Reads run in two steps: ReadBytes takes the whole field from the
 * stream, then DecodeBCD or DecodeSerialNumber interprets it, so the detail readers can keep the
 * raw bytes beside the result. WriteBCDField uses those bytes to return an unchanged field
 * exactly, and encodes through the checked writer otherwise.
 */
#include "transport/register/LittleEndianBCD.hpp"

#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"

namespace Varnok::Communication::LCDRegister {

namespace {

// Rounds up for the half-used byte of an odd count: 9 digits take 5 bytes, 8 take 4. Negative
// counts give 0, so the cast cannot turn them into a huge size.
std::size_t ByteCount(std::int32_t digitCount) {
    return digitCount > 0 ? static_cast<std::size_t>(digitCount + 1) / 2 : 0;
}

std::vector<std::uint8_t> ReadBytes(IO::StreamBase& stream, std::int32_t digitCount) {
    std::vector<std::uint8_t> bytes(ByteCount(digitCount));
    for (auto& b : bytes) b = stream.ReadByte();
    return bytes;
}

// Called before the stream is touched, so a refused count consumes no bytes. Zero and negative
// counts pass.
void CheckDigitCount(std::int32_t digitCount, std::int32_t maxDigits) {
    if (digitCount > maxDigits) {
        throw ArgumentOutOfRangeException("digitCount", "At most " + std::to_string(maxDigits) + " digits fit.");
    }
}

// With 3 digits, bytes 50 34 give 5, then 4 * 10 and 3 * 100, in total 345. Needs
// ByteCount(digitCount) bytes, as ReadBytes supplies.
std::uint64_t DecodeBCD(std::span<const std::uint8_t> bytes, std::int32_t digitCount) {
    std::uint64_t sum = 0;
    std::uint64_t weight = 1;
    std::size_t at = 0;
    for (std::int32_t i = 0; i < digitCount;) {
        const std::uint8_t b = bytes[at++];
        if (i == 0 && digitCount % 2 != 0) {
            sum += static_cast<std::uint64_t>(b >> 4) * weight;
            weight *= 10;
            i += 1;
        } else {
            sum += static_cast<std::uint64_t>(b & 0x0F) * weight;
            weight *= 10;
            sum += static_cast<std::uint64_t>(b >> 4) * weight;
            // The weight past the last digit is never used; skip it so 19 digits do not overflow.
            if (i + 2 < digitCount) weight *= 10;
            i += 2;
        }
    }
    return sum;
}

// Bytes arrive lowest digits first, so each character goes in at the front, low nibble before
// high: 50 34 with 3 digits grows "5", "45", "345".
std::string DecodeSerialNumber(std::span<const std::uint8_t> bytes, std::int32_t digitCount) {
    using Text::Ascii::HexDigit;
    std::string text;
    std::size_t at = 0;
    for (std::int32_t i = 0; i < digitCount;) {
        const std::uint8_t b = bytes[at++];
        if (i == 0 && digitCount % 2 != 0) {
            text.insert(text.begin(), HexDigit(b >> 4));
            i += 1;
        } else {
            text.insert(text.begin(), HexDigit(b));
            text.insert(text.begin(), HexDigit(b >> 4));
            i += 2;
        }
    }
    const auto first = text.find_first_not_of('0');
    return first == std::string::npos ? std::string() : text.substr(first);
}

}  // namespace

void WriteLittleEndianBCD(IO::StreamBase& stream, std::uint64_t value, std::int32_t digitCount) {
    for (std::int32_t i = 0; i < digitCount;) {
        // An odd count must be settled on the first byte; after it an even number of digits
        // remains for the pairs. 345 in 3 digits goes out as 50 34.
        if (i == 0 && digitCount % 2 != 0) {
            const auto units = static_cast<std::uint8_t>(value % 10);
            value /= 10;
            stream.WriteByte(static_cast<std::uint8_t>(units << 4));
            i += 1;
        } else {
            const auto low = static_cast<std::uint8_t>(value % 10);
            value /= 10;
            const auto high = static_cast<std::uint8_t>(value % 10);
            value /= 10;
            stream.WriteByte(static_cast<std::uint8_t>((high << 4) | low));
            i += 2;
        }
    }
}

void WriteLittleEndianBCDChecked(IO::StreamBase& stream, std::uint64_t value, std::int32_t digitCount,
                                 const char* paramName) {
    std::uint64_t rest = value;
    // One division per available digit: 1000 in 3 digits leaves 1 and is refused before any byte
    // is written. With no digits, only 0 passes.
    for (std::int32_t i = 0; i < digitCount && rest != 0; ++i) rest /= 10;
    if (rest != 0) {
        throw ArgumentOutOfRangeException(paramName, std::string(paramName) + " " + std::to_string(value) +
                                                         " does not fit in " + std::to_string(digitCount) +
                                                         " decimal digits.");
    }
    WriteLittleEndianBCD(stream, value, digitCount);
}

std::uint32_t ReadLittleEndianBCDUInt32(IO::StreamBase& stream, std::int32_t digitCount) {
    CheckDigitCount(digitCount, 9);
    // Nine nibbles of 15 add up to 1666666665, so the cast to 32 bits loses nothing.
    return static_cast<std::uint32_t>(DecodeBCD(ReadBytes(stream, digitCount), digitCount));
}

std::uint64_t ReadLittleEndianBCDUInt64(IO::StreamBase& stream, std::int32_t digitCount) {
    CheckDigitCount(digitCount, 19);
    return DecodeBCD(ReadBytes(stream, digitCount), digitCount);
}

std::string ReadLittleEndianBCDSerialNumber(IO::StreamBase& stream, std::int32_t digitCount) {
    return DecodeSerialNumber(ReadBytes(stream, digitCount), digitCount);
}

namespace detail {

BCDBytes ReadBCDBytes(IO::StreamBase& stream, std::int32_t digitCount) {
    CheckDigitCount(digitCount, 19);
    BCDBytes read;
    read.Bytes = ReadBytes(stream, digitCount);
    read.Value = DecodeBCD(read.Bytes, digitCount);
    return read;
}

SerialNumberBytes ReadSerialNumberBytes(IO::StreamBase& stream, std::int32_t digitCount) {
    SerialNumberBytes read;
    read.Bytes = ReadBytes(stream, digitCount);
    read.Text = DecodeSerialNumber(read.Bytes, digitCount);
    return read;
}

void WriteBCDField(IO::StreamBase& stream, std::uint64_t value, std::int32_t digitCount,
                   const std::optional<BCDBytes>& read, const char* paramName) {
    // Four digits of FF read as 16665, which the checked writer would refuse; comparing first lets
    // those bytes go back. The bytes in read must come from a field of the same digitCount, since
    // their length is not checked here.
    if (read && read->Value == value) {
        stream.Write(read->Bytes);
        return;
    }
    WriteLittleEndianBCDChecked(stream, value, digitCount, paramName);
}

}  // namespace detail

}  // namespace Varnok::Communication::LCDRegister
