#pragma once
// The string codec (NUL-terminated, or to the end) and two small utilities,
// for any byte stream.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/io/Stream.hpp"
#include "core/text/Encoding.hpp"

namespace Varnok {

class StreamExtensions {
public:
    StreamExtensions() = delete;

    // The text up to its NUL terminator: reads single bytes while the position
    // is before the end and the last byte read was not 0 (the 0 byte is
    // consumed), decodes them with encoding and removes every NUL character.
    static std::string ReadString(IO::Stream& stream, const Text::Encoding& encoding);
    // The whole remainder as text, for a value that is nothing but text: every
    // byte to the end, decoded with encoding, every NUL character removed.
    static std::string ReadStringToEnd(IO::Stream& stream, const Text::Encoding& encoding);
    // Writes the encoding of value followed by one NUL character in one block
    // write; std::nullopt writes the NUL alone.
    static void WriteString(IO::Stream& stream, std::optional<std::string_view> value, const Text::Encoding& encoding);
    // True while the position is less than the length.
    static bool NotAtEnd(const IO::Stream& stream);
    // Writes padValue `length` times (nothing when length <= 0).
    static void AddPadding(IO::Stream& stream, std::uint8_t padValue, std::int32_t length);
};

}  // namespace Varnok
