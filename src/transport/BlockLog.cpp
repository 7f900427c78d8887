#include "transport/BlockLog.hpp"

#include <fmt/format.h>

#include <vector>

#include "core/ByteArrayExtensions.hpp"
#include "core/Exceptions.hpp"

namespace Varnok::Communication::BlockLog {

namespace {
constexpr char kHex[] = "0123456789ABCDEF";

void AppendPair(std::string& text, uint8_t value) {
    text.push_back(kHex[value >> 4]);
    text.push_back(kHex[value & 0x0F]);
}
}  // namespace

std::string Written(std::span<const uint8_t> bytes, std::span<const RedactedRange> redacted) {
    std::vector<bool> hidden(bytes.size(), false);
    for (const auto& range : redacted) {
        if (range.Offset > bytes.size() || range.Count > bytes.size() - range.Offset)
            throw ArgumentOutOfRangeException("redacted", "A redacted range lies outside the written block.");
        for (std::size_t i = 0; i < range.Count; ++i) hidden[range.Offset + i] = true;
    }
    std::string text = "Writing ";
    text.reserve(text.size() + bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text.push_back(' ');
        if (hidden[i])
            text.append("**");
        else
            AppendPair(text, bytes[i]);
    }
    return text;
}

std::vector<RedactedRange> WithIntegrity(std::vector<RedactedRange> secrets, RedactedRange integrity) {
    if (!secrets.empty() && integrity.Count > 0) secrets.push_back(integrity);
    return secrets;
}

std::string Read(std::span<const uint8_t> bytes) { return "Reading " + ByteArrayExtensions::ToHexString(bytes, '-'); }

std::string ReadByte(int32_t value) { return fmt::format("Reading {:02X}", static_cast<uint32_t>(value)); }

}  // namespace Varnok::Communication::BlockLog
