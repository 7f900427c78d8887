#pragma once
// Small generic records: a value with its display text, a named value and a
// named value with a key.
#include <string>
#include <utility>

namespace Varnok::Model {

template <class T>
struct UnitNameAndValue {
    UnitNameAndValue(T enumValue, std::string stringValue)
        : EnumValue(enumValue), StringValue(std::move(stringValue)) {}
    T EnumValue;
    std::string StringValue;
};

template <class T>
struct NameValue {
    NameValue() = default;
    NameValue(std::string name, T value) : Name(std::move(name)), Value(std::move(value)) {}
    std::string Name;
    T Value{};
};

template <class T, class K>
struct NameValueKey : NameValue<T> {
    NameValueKey() = default;
    NameValueKey(std::string name, T value, K key)
        : NameValue<T>(std::move(name), std::move(value)), Key(std::move(key)) {}
    K Key{};
};

}  // namespace Varnok::Model
