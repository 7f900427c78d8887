#pragma once
// ASCII character tests and case folding, independent of the process locale
// (the <cctype> functions follow it).
#include <concepts>
#include <optional>
#include <string>
#include <string_view>

namespace Varnok::Text::Ascii {

constexpr bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsLetterOrDigit(char c) { return IsLetter(c) || IsDigit(c); }
constexpr char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ToUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The value of a hexadecimal digit of either case, -1 for any other character.
constexpr int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (ToLower(c) >= 'a' && ToLower(c) <= 'f') return ToLower(c) - 'a' + 10;
    return -1;
}

// The upper-case digit of a value 0..15.
constexpr char HexDigit(unsigned value) { return "0123456789ABCDEF"[value & 0xF]; }

constexpr bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ToLower(a[i]) != ToLower(b[i])) return false;
    return true;
}

constexpr bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

constexpr std::string_view TrimSpace(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Empty or only white space.
constexpr bool IsBlank(std::string_view text) { return TrimSpace(text).empty(); }
// No text, or a blank one. (A template, so that a std::string argument takes
// the view above rather than two conversions competing.)
template <class T>
requires std::same_as<T, std::optional<std::string>>
constexpr bool IsBlank(const T& text) { return !text || IsBlank(std::string_view(*text)); }

}  // namespace Varnok::Text::Ascii
