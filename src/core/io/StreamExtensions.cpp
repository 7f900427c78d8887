/*
 * Turns bytes of a stream into text and back. Both readers collect raw bytes first and decode them
 * in one go through WithoutNuls, so a character of several bytes is never split between two
 * decoding calls. They differ in where they stop: at a 0 byte, or at the end of the stream.
 */
#include "core/io/StreamExtensions.hpp"

#include <algorithm>
#include <vector>

namespace Varnok {

namespace {

std::string WithoutNuls(const std::vector<std::uint8_t>& bytes, const Text::Encoding& encoding) {
    std::string text = encoding.GetString(bytes);
    // Removes NULs anywhere in the text, not just the last one, so zero padding read by
    // ReadStringToEnd vanishes too.
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
}

}  // namespace

std::string StreamExtensions::ReadString(IO::Stream& stream, const Text::Encoding& encoding) {
    std::vector<std::uint8_t> bytes;
    while (stream.Position() < stream.Length()) {
        const std::int32_t b = stream.ReadByte();
        // Without this break the end marker -1 would be stored as a 0xFF byte.
        if (b < 0) break;
        bytes.push_back(static_cast<std::uint8_t>(b));
        if (b == 0) break;
    }
    return WithoutNuls(bytes, encoding);
}

std::string StreamExtensions::ReadStringToEnd(IO::Stream& stream, const Text::Encoding& encoding) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[256];
    // A short read does not end the loop; a read of 0 does. With full blocks, 600 bytes arrive as
    // 256, 256 and 88.
    while (const std::int32_t n = stream.Read(std::span<std::uint8_t>(block))) {
        if (n < 0) break;
        bytes.insert(bytes.end(), block, block + n);
    }
    return WithoutNuls(bytes, encoding);
}

void StreamExtensions::WriteString(IO::Stream& stream, std::optional<std::string_view> value,
                                   const Text::Encoding& encoding) {
    std::string withNul(value.value_or(std::string_view{}));
    withNul.push_back('\0');
    const auto bytes = encoding.GetBytes(withNul);
    stream.Write(std::span<const std::uint8_t>(bytes));
}

bool StreamExtensions::NotAtEnd(const IO::Stream& stream) { return stream.Position() < stream.Length(); }

void StreamExtensions::AddPadding(IO::Stream& stream, std::uint8_t padValue, std::int32_t length) {
    for (std::int32_t i = 0; i < length; ++i) stream.WriteByte(padValue);
}

}  // namespace Varnok
