#include "core/text/Encoding.hpp"

namespace Varnok::Text {

namespace {

// Length of the UTF-8 sequence starting at s[i], or 0 when malformed.
std::size_t SequenceLength(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0)
        n = 2;
    else if ((c & 0xF0) == 0xE0)
        n = 3;
    else if ((c & 0xF8) == 0xF0)
        n = 4;
    else
        return 0;
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    return n;
}

class AsciiEncoding final : public Encoding {
public:
    std::vector<std::uint8_t> GetBytes(std::string_view text) const override {
        std::vector<std::uint8_t> out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            const auto n = SequenceLength(text, i);
            if (n == 1) {
                out.push_back(static_cast<std::uint8_t>(text[i]));
                i += 1;
            } else {
                out.push_back('?');
                i += n == 0 ? 1 : n;
            }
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
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }
    std::string GetString(std::span<const std::uint8_t> bytes) const override {
        std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        std::string out;
        out.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size();) {
            const auto n = SequenceLength(raw, i);
            if (n == 0) {
                out += "\xEF\xBF\xBD";
                i += 1;
            } else {
                out.append(raw.substr(i, n));
                i += n;
            }
        }
        return out;
    }
    const char* Name() const override { return "utf-8"; }
};

}  // namespace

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
    for (std::size_t i = 0; i < utf8.size(); ++count) {
        const auto n = SequenceLength(utf8, i);
        i += n == 0 ? 1 : n;
    }
    return count;
}

std::string_view FirstCharacters(std::string_view utf8, std::size_t count) {
    std::size_t i = 0;
    for (std::size_t taken = 0; i < utf8.size() && taken < count; ++taken) {
        const auto n = SequenceLength(utf8, i);
        i += n == 0 ? 1 : n;
    }
    return utf8.substr(0, i);
}

}  // namespace Varnok::Text
