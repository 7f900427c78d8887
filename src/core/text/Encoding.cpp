/*
 * Converts UTF-8 text to and from bytes, and counts or cuts it by character. DecodeCharacter is
 * the shared step: the loops that walk UTF-8 text advance by the length it returns, which is at
 * least 1 even for ill-formed input, so they end and agree on where a character stops. Neither
 * encoding holds state, so one instance of each serves all callers.
 */
#include "core/text/Encoding.hpp"

namespace Varnok::Text {

namespace {

// Bytes of the sequence a lead byte starts (0: no sequence starts with it).
std::size_t ExpectedLength(unsigned char lead) {
    // 0x80 to 0xBF can only continue a sequence, 0xC0 and 0xC1 could start only overlong forms,
    // and 0xF5 upward would exceed U+10FFFF; these all end at 0.
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The second byte is narrower after some lead bytes: no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool SecondByteFits(unsigned char lead, unsigned char b) {
    // For example, 0xE0 0xA0 starts at U+0800, the first value that needs three bytes, and 0xED
    // 0x9F stops at U+D7FF, just below the surrogates.
    switch (lead) {
        case 0xE0: return b >= 0xA0 && b <= 0xBF;
        case 0xED: return b >= 0x80 && b <= 0x9F;
        case 0xF0: return b >= 0x90 && b <= 0xBF;
        case 0xF4: return b >= 0x80 && b <= 0x8F;
        default: return (b & 0xC0) == 0x80;
    }
}

class AsciiEncoding final : public Encoding {
public:
    std::vector<std::uint8_t> GetBytes(std::string_view text) const override {
        std::vector<std::uint8_t> out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            const auto c = DecodeCharacter(text, i);
            // A character of several bytes gives a single '?', as does an ill-formed part, since
            // U+FFFD is above 0x7F too.
            out.push_back(c.CodePoint < 0x80 ? static_cast<std::uint8_t>(c.CodePoint) : std::uint8_t{'?'});
            i += c.Length;
        }
        return out;
    }
    std::string GetString(std::span<const std::uint8_t> bytes) const override {
        std::string out;
        out.reserve(bytes.size());
        for (auto b : bytes) out.push_back(b < 0x80 ? static_cast<char>(b) : '?');
        return out;
    }
    const char* Name() const override { return "us-ascii"; }
};

class Utf8Encoding final : public Encoding {
public:
    std::vector<std::uint8_t> GetBytes(std::string_view text) const override {
        // Ill-formed bytes are copied as they are; only GetString replaces them.
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }
    std::string GetString(std::span<const std::uint8_t> bytes) const override {
        std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        std::string out;
        out.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size();) {
            const auto c = DecodeCharacter(raw, i);
            // A U+FFFD really present in the input also lands here and comes out as the same three
            // bytes.
            if (c.CodePoint == ReplacementCharacter)
                out += "\xEF\xBF\xBD";
            else
                out.append(raw.substr(i, c.Length));
            i += c.Length;
        }
        return out;
    }
    const char* Name() const override { return "utf-8"; }
};

}  // namespace

DecodedCharacter DecodeCharacter(std::string_view s, std::size_t at) {
    const auto lead = static_cast<unsigned char>(s[at]);
    const std::size_t n = ExpectedLength(lead);
    if (n == 1) return {lead, 1};
    if (n == 0) return {ReplacementCharacter, 1};
    // The mask keeps the lead byte's payload bits, and each later byte adds six: E2 82 AC gives
    // 0x2, 0x82, then 0x20AC.
    char32_t cp = lead & (0x7F >> n);
    std::size_t k = 1;
    for (; k < n && at + k < s.size(); ++k) {
        const auto b = static_cast<unsigned char>(s[at + k]);
        if (!(k == 1 ? SecondByteFits(lead, b) : (b & 0xC0) == 0x80)) break;
        cp = (cp << 6) | (b & 0x3F);
    }
    // The byte that did not fit is left out of the length and starts the next character: E2 82 41
    // reads as U+FFFD of length 2, then 'A'.
    if (k < n) return {ReplacementCharacter, k};
    return {cp, n};
}

std::int32_t Encoding::GetByteCount(std::string_view text) const {
    return static_cast<std::int32_t>(GetBytes(text).size());
}

const Encoding& Encoding::ASCII() {
    static const AsciiEncoding instance;
    return instance;
}

const Encoding& Encoding::UTF8() {
    static const Utf8Encoding instance;
    return instance;
}

std::size_t CharacterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < utf8.size(); ++count) i += DecodeCharacter(utf8, i).Length;
    return count;
}

std::string_view FirstCharacters(std::string_view utf8, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t taken = 0; i < utf8.size() && taken < count; ++taken) i += DecodeCharacter(utf8, i).Length;
    // The result is a view into the caller's text, and is all of it when `count` exceeds its
    // characters.
    return utf8.substr(0, i);
}

}  // namespace Varnok::Text
