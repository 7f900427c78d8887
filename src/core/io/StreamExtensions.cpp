#include "core/io/StreamExtensions.hpp"

#include <algorithm>
#include <vector>

namespace Varnok {

std::string StreamExtensions::ReadString(IO::Stream& stream, const Text::Encoding& encoding) {
    std::vector<std::uint8_t> bytes;
    while (stream.Position() < stream.Length()) {
        const std::int32_t b = stream.ReadByte();
        if (b < 0) break;
        bytes.push_back(static_cast<std::uint8_t>(b));
        if (b == 0) break;
    }
    std::string text = encoding.GetString(bytes);
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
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
