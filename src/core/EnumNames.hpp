#pragma once
// Names of enumeration members, to text and back. An enumeration takes part
// by specialising EnumNames with its table of members:
//
//   template <> struct Varnok::EnumNames<Color> {
//       static constexpr bool IsFlags = false;  // optional; true for bit sets
//       static constexpr std::array<EnumEntry<Color>, 2> Entries{{{Color::Red, "Red"}, {Color::Blue, "Blue"}}};
//   };
//
// Text is read as a member name (one or a comma-separated list, OR-ed
// together) or a decimal number. A result must be a member (or, for a flag
// enumeration, a combination of member bits), so text never yields a value
// outside the enumeration.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Varnok {

template <class E>
struct EnumEntry {
    E Value;
    std::string_view Name;
};

template <class E>
struct EnumNames;

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumNames<E>::Entries.begin();
    EnumNames<E>::Entries.end();
};

namespace EnumText {

// Compares ASCII names, optionally without regard to case.
bool NameEquals(std::string_view a, std::string_view b, bool ignoreCase);
// Removes the white space the platform's parse ignores around a value.
std::string_view Trim(std::string_view text);
// A decimal number with an optional sign; none when malformed or out of range.
std::optional<std::int64_t> ParseSigned(std::string_view text);
std::optional<std::uint64_t> ParseUnsigned(std::string_view text);

template <NamedEnum E>
constexpr bool IsFlags() {
    if constexpr (requires { EnumNames<E>::IsFlags; }) {
        return EnumNames<E>::IsFlags;
    } else {
        return false;
    }
}

template <NamedEnum E>
using Bits = std::make_unsigned_t<std::underlying_type_t<E>>;

template <NamedEnum E>
constexpr Bits<E> ToBits(E value) {
    return static_cast<Bits<E>>(static_cast<std::underlying_type_t<E>>(value));
}

}  // namespace EnumText

// The name of a member, none when `value` is no member.
template <NamedEnum E>
std::optional<std::string_view> EnumName(E value) {
    for (const auto& entry : EnumNames<E>::Entries) {
        if (entry.Value == value) return entry.Name;
    }
    return std::nullopt;
}

// Whether `value` is a member (for a flag enumeration: a combination of members).
template <NamedEnum E>
bool IsDefined(E value) {
    if (EnumName(value)) return true;
    if constexpr (EnumText::IsFlags<E>()) {
        EnumText::Bits<E> all = 0;
        for (const auto& entry : EnumNames<E>::Entries) all |= EnumText::ToBits(entry.Value);
        return (EnumText::ToBits(value) & ~all) == 0;
    }
    return false;
}

// The member's name; for a flag enumeration the names of its bits joined
// with ", "; the decimal number for a value with no name.
template <NamedEnum E>
std::string ToString(E value) {
    if (auto name = EnumName(value)) return std::string(*name);
    const auto number = static_cast<std::underlying_type_t<E>>(value);
    if constexpr (EnumText::IsFlags<E>()) {
        auto remaining = EnumText::ToBits(value);
        std::string text;
        bool first = true;
        for (const auto& entry : EnumNames<E>::Entries) {
            const auto bits = EnumText::ToBits(entry.Value);
            if (bits == 0 || (EnumText::ToBits(value) & bits) != bits) continue;
            if (!first) text += ", ";
            text += entry.Name;
            first = false;
            remaining &= static_cast<EnumText::Bits<E>>(~bits);
        }
        if (remaining == 0 && !first) return text;
    }
    if constexpr (std::is_signed_v<std::underlying_type_t<E>>) {
        return std::to_string(static_cast<long long>(number));
    } else {
        return std::to_string(static_cast<unsigned long long>(number));
    }
}

// The member named or numbered by `text`; none when it does not parse.
template <NamedEnum E>
std::optional<E> TryParseEnum(std::string_view text, bool ignoreCase) {
    using U = std::underlying_type_t<E>;
    text = EnumText::Trim(text);
    if (text.empty()) return std::nullopt;
    std::optional<E> result;
    const char lead = text.front();
    if ((lead >= '0' && lead <= '9') || lead == '-' || lead == '+') {
        if constexpr (std::is_signed_v<U>) {
            auto number = EnumText::ParseSigned(text);
            if (!number || !std::in_range<U>(*number)) return std::nullopt;
            result = static_cast<E>(static_cast<U>(*number));
        } else {
            auto number = EnumText::ParseUnsigned(text);
            if (!number || !std::in_range<U>(*number)) return std::nullopt;
            result = static_cast<E>(static_cast<U>(*number));
        }
    } else {
        EnumText::Bits<E> bits = 0;
        while (true) {
            const auto comma = text.find(',');
            const auto item = EnumText::Trim(text.substr(0, comma));
            bool found = false;
            for (const auto& entry : EnumNames<E>::Entries) {
                if (EnumText::NameEquals(entry.Name, item, ignoreCase)) {
                    bits |= EnumText::ToBits(entry.Value);
                    found = true;
                    break;
                }
            }
            if (!found) return std::nullopt;
            if (comma == std::string_view::npos) break;
            text.remove_prefix(comma + 1);
        }
        result = static_cast<E>(static_cast<U>(bits));
    }
    if (!IsDefined(*result)) return std::nullopt;
    return result;
}

}  // namespace Varnok
