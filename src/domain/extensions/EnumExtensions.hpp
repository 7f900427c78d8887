#pragma once
// Reads the texts attached to enumeration members and turns a display text
// back into a member. Every call looks the text up afresh.
#include <optional>
#include <string>
#include <string_view>

#include "core/EnumNames.hpp"
#include "core/EnumAttributes.hpp"

namespace Varnok::Ostrel::Domain::Extensions {

namespace Detail {

template <class E>
concept HasDescriptions = requires {
    VarnokEnumDescriptions(::Varnok::EnumTag<E>{});
};
template <class E>
concept HasDisplayValues = requires {
    VarnokEnumDisplayValues(::Varnok::EnumTag<E>{});
};
template <class E>
concept HasAbbreviations = requires {
    VarnokEnumAbbreviations(::Varnok::EnumTag<E>{});
};

template <class Table, class E>
const char* FindText(const Table& table, E value) {
    for (const auto& entry : table) {
        if (entry.Value == value) return entry.Text;
    }
    return nullptr;
}

// The text of a declared member only: an undeclared value has none, even
// when a table happens to list it.
template <class E>
const char* DescriptionText(E value) {
    if constexpr (HasDescriptions<E>) {
        if (!::Varnok::EnumName(value)) return nullptr;
        static constexpr auto table = VarnokEnumDescriptions(::Varnok::EnumTag<E>{});
        return FindText(table, value);
    } else {
        return nullptr;
    }
}

}  // namespace Detail

// The member's description; none for a value that is no member or a member without one.
template <NamedEnum E>
std::optional<std::string> GetDescription(E value) {
    const char* text = Detail::DescriptionText(value);
    if (text == nullptr) return std::nullopt;
    return std::string(text);
}

// The member's display values; null under the same conditions.
template <NamedEnum E>
const Attributes::DisplayValuesAttribute* GetDisplayValue(E value) {
    if constexpr (Detail::HasDisplayValues<E>) {
        if (!::Varnok::EnumName(value)) return nullptr;
        static constexpr auto table = VarnokEnumDisplayValues(::Varnok::EnumTag<E>{});
        for (const auto& entry : table) {
            if (entry.Value == value) return &entry.Values;
        }
    }
    return nullptr;
}

// The member's short symbol; none under the same conditions.
template <NamedEnum E>
std::optional<std::string> GetAbbreviation(E value) {
    if constexpr (Detail::HasAbbreviations<E>) {
        if (!::Varnok::EnumName(value)) return std::nullopt;
        static constexpr auto table = VarnokEnumAbbreviations(::Varnok::EnumTag<E>{});
        const char* text = Detail::FindText(table, value);
        if (text != nullptr) return std::string(text);
    }
    return std::nullopt;
}

// The first member, in declaration order, whose description (or, lacking
// one, whose name) equals `description` exactly; the value 0 otherwise.
template <NamedEnum E>
E GetValueFromDescription(std::string_view description) {
    for (const auto& entry : EnumNames<E>::Entries) {
        const char* text = Detail::DescriptionText(entry.Value);
        const std::string_view compared = text != nullptr ? std::string_view(text) : entry.Name;
        if (compared == description) return entry.Value;
    }
    return E{};
}

}  // namespace Varnok::Ostrel::Domain::Extensions
