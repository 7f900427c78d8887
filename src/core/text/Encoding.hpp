#pragma once
// Text encodings. Text in this system is held as UTF-8 std::string; an
// encoding turns it into the bytes a device exchanges and back.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Varnok::Text {

class Encoding {
public:
    virtual ~Encoding() = default;
    virtual std::vector<std::uint8_t> GetBytes(std::string_view text) const = 0;
    virtual std::string GetString(std::span<const std::uint8_t> bytes) const = 0;
    virtual std::int32_t GetByteCount(std::string_view text) const;
    virtual const char* Name() const = 0;

    // 7-bit ASCII: a character above 0x7F is written as '?', a byte above 0x7F reads as '?'.
    static const Encoding& ASCII();
    // UTF-8: each ill-formed part of the input (the longest start of a sequence
    // that cannot be completed, else a single byte) reads as one U+FFFD.
    static const Encoding& UTF8();
};

// One character of UTF-8 text: its code point and its length in bytes. Each
// ill-formed part (the longest start of a sequence that cannot be completed,
// else a single byte; overlong forms, surrogates and values above U+10FFFF
// are refused) reads as one U+FFFD of that part's length.
struct DecodedCharacter {
    char32_t CodePoint;
    std::size_t Length;
};
constexpr char32_t ReplacementCharacter = 0xFFFD;
// The character at byte `at`, which must be within `utf8`.
DecodedCharacter DecodeCharacter(std::string_view utf8, std::size_t at);

// Number of characters (code points) of UTF-8 text.
std::size_t CharacterCount(std::string_view utf8);
// The first `count` characters (code points) of UTF-8 text.
std::string_view FirstCharacters(std::string_view utf8, std::size_t count);

}  // namespace Varnok::Text
