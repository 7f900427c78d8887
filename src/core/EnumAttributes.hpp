#pragma once
// Texts attached to enumeration members: a display text (description), a
// unit's plural, singular and short names, or a short symbol alone.
//
// An enumeration declares its members and their texts once:
//
//   VARNOK_DESCRIBED_ENUM(GroupAndOrder, std::int32_t,
//       (Actions, 100, "Actions"),
//       (Kavlo, 200, "Kavlo"));
//
// A member written without a text, `(Name, value)`, has no description. An
// enumeration declared elsewhere may add texts to its members by defining,
// in its own namespace, the functions found below by argument-dependent
// lookup (VarnokEnumDescriptions, VarnokEnumDisplayValues,
// VarnokEnumAbbreviations), each giving an array of entries.
#include <array>
#include <cstddef>
#include <string_view>

#include "core/EnumNames.hpp"

namespace Varnok::Ostrel::Domain::Attributes {

class DisplayValuesAttribute {
public:
    constexpr DisplayValuesAttribute(std::string_view description, std::string_view singular,
                                     std::string_view abbreviation)
        : description_(description), singular_(singular), abbreviation_(abbreviation) {}

    constexpr std::string_view Description() const { return description_; }
    constexpr std::string_view Singular() const { return singular_; }
    constexpr std::string_view Abbreviation() const { return abbreviation_; }

private:
    std::string_view description_;
    std::string_view singular_;
    std::string_view abbreviation_;
};

class AbbreviationAttribute {
public:
    constexpr explicit AbbreviationAttribute(std::string_view abbreviation) : abbreviation_(abbreviation) {}
    constexpr std::string_view Abbreviation() const { return abbreviation_; }

private:
    std::string_view abbreviation_;
};

// One member's text; a null Text means the member carries no such attribute.
template <class E>
struct TextEntry {
    E Value;
    const char* Text;
};

template <class E>
struct DisplayValuesEntry {
    E Value;
    DisplayValuesAttribute Values;
};

template <class E, std::size_t N>
constexpr std::array<TextEntry<E>, N> MakeTextTable(const TextEntry<E> (&entries)[N]) {
    std::array<TextEntry<E>, N> table{};
    for (std::size_t i = 0; i < N; ++i) table[i] = entries[i];
    return table;
}

}  // namespace Varnok::Ostrel::Domain::Attributes

#define VARNOK_DESCRIBED_MEMBER_DECL(member, value, ...) member = value
#define VARNOK_DESCRIBED_MEMBER_TEXT(member, value, ...) VARNOK_DESCRIBED_FIRST(__VA_ARGS__ __VA_OPT__(, ) nullptr)
#define VARNOK_DESCRIBED_FIRST(first, ...) first
#define VARNOK_DESCRIBED_MEMBER_NAME(member, value, ...) member
#define VARNOK_DESCRIBED_ENUM_MEMBER(E, item) VARNOK_DESCRIBED_MEMBER_DECL item,
#define VARNOK_DESCRIBED_ENUM_NAME_ENTRY(E, item) \
    VARNOK_DESCRIBED_ENUM_NAME_ENTRY_(E, VARNOK_DESCRIBED_MEMBER_NAME item)
#define VARNOK_DESCRIBED_ENUM_NAME_ENTRY_(E, member) VARNOK_DESCRIBED_ENUM_NAME_ENTRY__(E, member)
#define VARNOK_DESCRIBED_ENUM_NAME_ENTRY__(E, member) {E::member, #member},
#define VARNOK_DESCRIBED_ENUM_TEXT_ENTRY(E, item) \
    {E::VARNOK_DESCRIBED_MEMBER_NAME item, VARNOK_DESCRIBED_MEMBER_TEXT item},

// An enumeration whose members carry their description texts.
#define VARNOK_DESCRIBED_ENUM(Name, Underlying, ...)                                                        \
    enum class Name : Underlying { VARNOK_ENUM_FOR_EACH(VARNOK_DESCRIBED_ENUM_MEMBER, Name, __VA_ARGS__) }; \
    constexpr auto VarnokEnumTable(::Varnok::EnumTag<Name>) {                                               \
        return ::Varnok::EnumText::MakeTable<false, Name>(                                                  \
            {VARNOK_ENUM_FOR_EACH(VARNOK_DESCRIBED_ENUM_NAME_ENTRY, Name, __VA_ARGS__)});                   \
    }                                                                                                       \
    constexpr auto VarnokEnumDescriptions(::Varnok::EnumTag<Name>) {                                        \
        return ::Varnok::Ostrel::Domain::Attributes::MakeTextTable<Name>(                                   \
            {VARNOK_ENUM_FOR_EACH(VARNOK_DESCRIBED_ENUM_TEXT_ENTRY, Name, __VA_ARGS__)});                   \
    }                                                                                                       \
    static_assert(true)
