#pragma once
// Typed readers over the JSON the front end sends. One policy for every
// reader: an absent property, a JSON null, an object or an array gives the
// caller's default (or no value); a scalar of the wrong JSON kind is an error
// (InvalidOperationException), and a number that does not fit the target is a
// FormatException. Only the float reads (numeric text) and GetValueAsUInt32
// (unparsable text gives no value) are lenient.
#include <any>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"

namespace Varnok::Ostrel::Domain::JsonExtensions {

using JsonElement = nlohmann::ordered_json;
using OptionalText = std::optional<std::string>;
// Names to untyped values, as a deserialised object gives them: every value a JsonElement.
using ObjectDictionary = std::map<std::string, std::any>;
using JsonElementDictionary = std::map<std::string, JsonElement>;

// ---- on an element and a property name ----
OptionalText GetString(const JsonElement& element, std::string_view propertyName,
                       OptionalText defaultValue = std::nullopt);
std::int32_t GetValue(const JsonElement& element, std::string_view propertyName, std::int32_t defaultValue);
bool GetBool(const JsonElement& element, std::string_view propertyName, bool defaultValue = false);
std::optional<bool> GetValueAsBool(const JsonElement& element, std::string_view propertyName);
std::optional<std::int32_t> GetValueAsInt(const JsonElement& element, std::string_view propertyName);
std::optional<std::uint16_t> GetValueAsUInt16(const JsonElement& element, std::string_view propertyName);
std::optional<std::uint32_t> GetValueAsUInt32(const JsonElement& element, std::string_view propertyName);
std::optional<float> GetValueAsFloat(const JsonElement& element, std::string_view propertyName);
bool PropertyExists(const JsonElement& element, std::string_view propertyName);

// ---- on a single element ----
// A number as a float; blank text gives no value, other text is parsed
// independently of the process locale (FormatException when it does not parse).
std::optional<float> GetValueAsFloat(const JsonElement& element);

namespace Detail {
[[noreturn]] void ThrowNotAnObject(const JsonElement& element);
template <class V>
V Convert(const JsonElement& value) {
    if constexpr (std::is_same_v<V, JsonElement>) {
        return value;
    } else if constexpr (std::is_same_v<V, std::any>) {
        return std::any(value);
    } else {
        try {
            return value.get<V>();
        } catch (const nlohmann::json::exception& ex) {
            throw FormatException(ex.what());
        }
    }
}
}  // namespace Detail

// The element's members as a new map; none for a JSON null, an error for any
// other kind that is not an object.
template <class V = std::any>
std::optional<std::map<std::string, V>> GetDictionary(const JsonElement& element) {
    if (element.is_null()) return std::nullopt;
    if (!element.is_object()) Detail::ThrowNotAnObject(element);
    std::map<std::string, V> result;
    for (const auto& [name, value] : element.items()) result.insert_or_assign(name, Detail::Convert<V>(value));
    return result;
}

// ---- on an optional element (null: absent) and a property name ----
OptionalText GetString(const JsonElement* element, std::string_view propertyName,
                       OptionalText defaultValue = std::nullopt);
bool GetBool(const JsonElement* element, std::string_view propertyName, bool defaultValue = false);
std::optional<float> GetFloat(const JsonElement* element, std::string_view propertyName,
                              std::optional<float> defaultValue = std::nullopt);
std::optional<std::int16_t> GetInt16(const JsonElement* element, std::string_view propertyName,
                                     std::optional<std::int16_t> defaultValue = std::nullopt);
std::optional<std::uint16_t> GetUInt16(const JsonElement* element, std::string_view propertyName,
                                       std::optional<std::uint16_t> defaultValue = std::nullopt);
// A negative number is refused (no value) rather than wrapped; above 2147483647 a FormatException.
std::optional<std::uint32_t> GetUInt32(const JsonElement* element, std::string_view propertyName,
                                       std::optional<std::uint32_t> defaultValue = std::nullopt);
// The property's element of any kind; none when the element or the property is absent.
std::optional<JsonElement> GetDictionary(const JsonElement* element, std::string_view propertyName);
template <class V = std::any>
std::optional<std::map<std::string, V>> GetDictionary(const JsonElement* element) {
    if (element == nullptr) return std::nullopt;
    return GetDictionary<V>(*element);
}

// ---- on a map of untyped values (null: absent) ----
// The text form: a string's text, a number's JSON text, "True"/"False", empty
// for null, the JSON text of an object or array. InvalidCastException for a
// value that is no JSON element.
OptionalText GetString(const ObjectDictionary* dict, std::string_view key);
// ArgumentNullException when the map itself is absent.
std::optional<std::int32_t> GetInt(const ObjectDictionary* dict, std::string_view key);
std::optional<float> GetFloat(const ObjectDictionary* dict, std::string_view key);
std::optional<ObjectDictionary> GetDictionary(const ObjectDictionary* dict, std::string_view key);
std::optional<JsonElement> GetJsonElement(const ObjectDictionary* dict, std::string_view key);

// ---- on a map of JSON elements ----
OptionalText GetString(const JsonElementDictionary& dict, std::string_view key);
std::optional<std::int32_t> GetInt(const JsonElementDictionary& dict, std::string_view key);
// A number only: any other kind, text included, is an error.
std::optional<float> GetFloat(const JsonElementDictionary& dict, std::string_view key);
std::optional<JsonElement> GetJsonElement(const JsonElementDictionary& dict, std::string_view key);

}  // namespace Varnok::Ostrel::Domain::JsonExtensions
