/*
 * Formats channel traffic as log lines, with secret bytes masked. Written checks the ranges
 * strictly and then has MaskedHex do the text, which itself tolerates ranges that run past the
 * end.
 */
#include "transport/BlockLog.hpp"

#include <fmt/format.h>

#include <vector>

#include "core/ByteArrayExtensions.hpp"
#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"

namespace Varnok::Communication::BlockLog {

std::string Written(std::span<const uint8_t> bytes, std::span<const RedactedRange> redacted) {
    // For 8 bytes, offset 6 with count 3 is refused, since 3 exceeds the 2 left.
    for (const auto& range : redacted)
        if (range.Offset > bytes.size() || range.Count > bytes.size() - range.Offset)
            throw ArgumentOutOfRangeException("redacted", "A redacted range lies outside the written block.");
    return "Writing " + MaskedHex(bytes, redacted, ' ');
}

std::string MaskedHex(std::span<const uint8_t> bytes, std::span<const RedactedRange> redacted, char separator) {
    // One flag per byte, so ranges may overlap or come in any order.
    std::vector<bool> hidden(bytes.size(), false);
    for (const auto& range : redacted)
        for (std::size_t i = range.Offset; i < range.Offset + range.Count && i < hidden.size(); ++i) hidden[i] = true;
    std::string text;
    text.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text.push_back(separator);
        if (hidden[i]) {
            text.append("**");
        } else {
            text.push_back(Text::Ascii::HexDigit(bytes[i] >> 4));
            // The whole byte is passed, so HexDigit must use its low four bits only.
            text.push_back(Text::Ascii::HexDigit(bytes[i]));
        }
    }
    return text;
}

std::vector<RedactedRange> WithIntegrity(std::vector<RedactedRange> secrets, RedactedRange integrity) {
    if (!secrets.empty() && integrity.Count > 0) secrets.push_back(integrity);
    return secrets;
}

std::string Read(std::span<const uint8_t> bytes) { return "Reading " + ByteArrayExtensions::ToHexString(bytes, '-'); }

// Without the unsigned cast, -1 would print with a minus sign instead of its bit pattern.
std::string ReadByte(int32_t value) { return fmt::format("Reading {:02X}", static_cast<uint32_t>(value)); }

}  // namespace Varnok::Communication::BlockLog
