#pragma once
// Names of enumeration members, to text and back. An enumeration is declared
// once, with its names, by one of the declaring macros below:
//
//   VARNOK_ENUM(Color, std::int32_t,
//               Red = 0,
//               Blue = 1);
//
// VARNOK_FLAGS_ENUM declares a bit set; VARNOK_CLASS_ENUM declares an
// enumeration inside a class. An enumeration declared elsewhere may still
// take part by specialising EnumNames with its table of members:
//
//   template <> struct Varnok::EnumNames<Color> {
//       static constexpr bool IsFlags = false;  // optional; true for bit sets
//       static constexpr std::array<EnumEntry<Color>, 2> Entries{{{Color::Red, "Red"}, {Color::Blue, "Blue"}}};
//   };
//
// Text is read as a member name (one or a comma-separated list, OR-ed
// together) or a decimal number. TryParseEnum gives only members (or, for a
// flag enumeration, combinations of member bits); TryParseEnumValue keeps any
// value of the underlying type, as the text conversions do.
#include <array>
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

// Carries an enumeration type to its declared table, found by argument-dependent lookup.
template <class E>
struct EnumTag {};

template <class E, std::size_t N>
struct EnumTable {
    bool IsFlags;
    std::array<EnumEntry<E>, N> Entries;
};

template <class E>
concept DeclaredEnum = std::is_enum_v<E> && requires {
    VarnokEnumTable(EnumTag<E>{});
};

// The table a declaring macro wrote beside the enumeration.
template <DeclaredEnum E>
struct EnumNames<E> {
    static constexpr auto Table = VarnokEnumTable(EnumTag<E>{});
    static constexpr bool IsFlags = Table.IsFlags;
    static constexpr auto Entries = Table.Entries;
};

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

// The operators a flag enumeration declares for itself are written with these.
template <NamedEnum E>
constexpr E Union(E a, E b) {
    return static_cast<E>(static_cast<std::underlying_type_t<E>>(ToBits(a) | ToBits(b)));
}
template <NamedEnum E>
constexpr bool HasAny(E value, E flags) {
    return (ToBits(value) & ToBits(flags)) != 0;
}

// Lets a member's declaration text "Name = value" stand as an expression
// giving the member: `Member<E>{} << E::Name = value` reads as
// `(Member<E>{} << E::Name) = value`, and the assignment is ignored.
template <class E>
struct DeclaredMember {
    E Value;
    template <class T>
    constexpr DeclaredMember operator=(const T&) const {
        return *this;
    }
    constexpr operator E() const { return Value; }
};

template <class E>
struct Member {
    constexpr DeclaredMember<E> operator<<(E value) const { return {value}; }
};

// The identifier at the start of a member's declaration text.
constexpr std::string_view MemberName(std::string_view declaration) {
    std::size_t end = 0;
    while (end < declaration.size()) {
        const char c = declaration[end];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) break;
        ++end;
    }
    return declaration.substr(0, end);
}

template <bool Flags, class E, std::size_t N>
constexpr EnumTable<E, N> MakeTable(const EnumEntry<E> (&entries)[N]) {
    EnumTable<E, N> table{Flags, {}};
    for (std::size_t i = 0; i < N; ++i) table.Entries[i] = entries[i];
    return table;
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

// The value named or numbered by `text`, member or not: any number of the
// underlying type, or names OR-ed together; none when it does not parse.
template <NamedEnum E>
std::optional<E> TryParseEnumValue(std::string_view text, bool ignoreCase) {
    using U = std::underlying_type_t<E>;
    text = EnumText::Trim(text);
    if (text.empty()) return std::nullopt;
    const char lead = text.front();
    if ((lead >= '0' && lead <= '9') || lead == '-' || lead == '+') {
        if constexpr (std::is_signed_v<U>) {
            auto number = EnumText::ParseSigned(text);
            if (!number || !std::in_range<U>(*number)) return std::nullopt;
            return static_cast<E>(static_cast<U>(*number));
        } else {
            auto number = EnumText::ParseUnsigned(text);
            if (!number || !std::in_range<U>(*number)) return std::nullopt;
            return static_cast<E>(static_cast<U>(*number));
        }
    }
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
    return static_cast<E>(static_cast<U>(bits));
}

// The member named or numbered by `text`; none when it does not parse or
// gives a value that is no member.
template <NamedEnum E>
std::optional<E> TryParseEnum(std::string_view text, bool ignoreCase) {
    auto result = TryParseEnumValue<E>(text, ignoreCase);
    if (!result || !IsDefined(*result)) return std::nullopt;
    return result;
}

}  // namespace Varnok

// One pass of a macro over each item of a list (up to 256 items).
#define VARNOK_ENUM_PARENS ()
#define VARNOK_ENUM_EXPAND(...) \
    VARNOK_ENUM_EXPAND4(VARNOK_ENUM_EXPAND4(VARNOK_ENUM_EXPAND4(VARNOK_ENUM_EXPAND4(__VA_ARGS__))))
#define VARNOK_ENUM_EXPAND4(...) \
    VARNOK_ENUM_EXPAND3(VARNOK_ENUM_EXPAND3(VARNOK_ENUM_EXPAND3(VARNOK_ENUM_EXPAND3(__VA_ARGS__))))
#define VARNOK_ENUM_EXPAND3(...) \
    VARNOK_ENUM_EXPAND2(VARNOK_ENUM_EXPAND2(VARNOK_ENUM_EXPAND2(VARNOK_ENUM_EXPAND2(__VA_ARGS__))))
#define VARNOK_ENUM_EXPAND2(...) \
    VARNOK_ENUM_EXPAND1(VARNOK_ENUM_EXPAND1(VARNOK_ENUM_EXPAND1(VARNOK_ENUM_EXPAND1(__VA_ARGS__))))
#define VARNOK_ENUM_EXPAND1(...) __VA_ARGS__
#define VARNOK_ENUM_FOR_EACH(macro, context, ...) \
    __VA_OPT__(VARNOK_ENUM_EXPAND(VARNOK_ENUM_FOR_EACH_STEP(macro, context, __VA_ARGS__)))
#define VARNOK_ENUM_FOR_EACH_STEP(macro, context, item, ...) \
    macro(context, item) __VA_OPT__(VARNOK_ENUM_FOR_EACH_AGAIN VARNOK_ENUM_PARENS(macro, context, __VA_ARGS__))
#define VARNOK_ENUM_FOR_EACH_AGAIN() VARNOK_ENUM_FOR_EACH_STEP

#define VARNOK_ENUM_ENTRY(E, member) \
    {::Varnok::EnumText::Member<E>{} << E::member, ::Varnok::EnumText::MemberName(#member)},

// The enumeration and, beside it, the function that gives its table. The
// closing static_assert only asks for the semicolon after the macro.
#define VARNOK_ENUM_DECLARE(specifier, flags, Name, Underlying, ...)       \
    enum class Name : Underlying { __VA_ARGS__ };                          \
    specifier constexpr auto VarnokEnumTable(::Varnok::EnumTag<Name>) {    \
        return ::Varnok::EnumText::MakeTable<flags, Name>(                 \
            {VARNOK_ENUM_FOR_EACH(VARNOK_ENUM_ENTRY, Name, __VA_ARGS__)}); \
    }                                                                      \
    static_assert(true)

// An enumeration in a namespace, named by its members' identifiers.
#define VARNOK_ENUM(Name, Underlying, ...) VARNOK_ENUM_DECLARE(, false, Name, Underlying, __VA_ARGS__)
// A bit set in a namespace: a value may combine members.
#define VARNOK_FLAGS_ENUM(Name, Underlying, ...) VARNOK_ENUM_DECLARE(, true, Name, Underlying, __VA_ARGS__)
// An enumeration declared inside a class.
#define VARNOK_CLASS_ENUM(Name, Underlying, ...) VARNOK_ENUM_DECLARE(friend, false, Name, Underlying, __VA_ARGS__)
