#pragma once
// Texts composed at compile time, so the vocabularies hold no dynamically
// initialised strings that another table's initialiser could read too early.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/text/Ascii.hpp"

namespace Varnok::Ostrel::Vocabulary {

template <std::size_t N>
struct FixedText {
    std::array<char, N + 1> Chars{};
    constexpr std::string_view View() const { return {Chars.data(), N}; }
};

// "{0:X4}", then "-{1:X2}" when a sub-key is given, then "-{2:X2}" when an index is given.
template <std::uint16_t Key, int SubKey = -1, int Index = -1>
struct ParameterId {
    static constexpr std::size_t Length = 4 + (SubKey >= 0 ? 3 : 0) + (Index >= 0 ? 3 : 0);
    static constexpr FixedText<Length> Build() {
        FixedText<Length> text;
        std::size_t at = 0;
        for (int shift = 12; shift >= 0; shift -= 4) text.Chars[at++] = Varnok::Text::Ascii::HexDigit(Key >> shift);
        auto pair = [&](unsigned value) {
            text.Chars[at++] = '-';
            text.Chars[at++] = Varnok::Text::Ascii::HexDigit(value >> 4);
            text.Chars[at++] = Varnok::Text::Ascii::HexDigit(value);
        };
        if constexpr (SubKey >= 0) pair(static_cast<unsigned>(SubKey));
        if constexpr (Index >= 0) pair(static_cast<unsigned>(Index));
        return text;
    }
    static constexpr FixedText<Length> Text = Build();
    static constexpr std::string_view Value = Text.View();
};

// `prefix` followed by `name` with each blank turned into a hyphen; the
// caller gives the result length, checked at compile time.
template <std::size_t N>
constexpr FixedText<N> Hyphenated(std::string_view prefix, std::string_view name) {
    FixedText<N> text;
    if (prefix.size() + name.size() != N) throw "length mismatch";
    std::size_t at = 0;
    for (char c : prefix) text.Chars[at++] = c;
    for (char c : name) text.Chars[at++] = c == ' ' ? '-' : c;
    return text;
}

}  // namespace Varnok::Ostrel::Vocabulary
