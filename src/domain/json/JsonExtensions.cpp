/*
 * Reads typed values from JSON objects and from dictionaries that hold JSON elements. The element
 * readers look a property up, which throws when the element is no object, and give the default or
 * an empty optional when it is absent or holds no scalar; a scalar that reaches a typed read of
 * another kind throws. The dictionary readers have no such scalar filter: a missing key gives
 * nothing, but a JSON null under an integer key throws.
 */
#include "domain/json/JsonExtensions.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/text/Ascii.hpp"
#include "core/text/JsonText.hpp"
#include "core/text/StringExtensions.hpp"

namespace Varnok::Ostrel::Domain::JsonExtensions {

namespace {

// Supplies the kind for the error message. Booleans are named by their value, and the three number
// types share one name.
std::string_view KindName(const JsonElement& element) {
    switch (element.type()) {
        case JsonElement::value_t::object: return "Object";
        case JsonElement::value_t::array: return "Array";
        case JsonElement::value_t::string: return "String";
        case JsonElement::value_t::boolean: return element.get<bool>() ? "True" : "False";
        case JsonElement::value_t::number_integer:
        case JsonElement::value_t::number_unsigned:
        case JsonElement::value_t::number_float: return "Number";
        case JsonElement::value_t::null: return "Null";
        default: return "Undefined";
    }
}

[[noreturn]] void ThrowWrongKind(std::string_view expected, const JsonElement& element) {
    throw InvalidOperationException(
        fmt::format("The requested operation requires an element of type '{}', but the target element has type '{}'.",
                    expected, KindName(element)));
}

// The kinds that go to a reader's typed read; the others give the default.
bool IsScalar(const JsonElement& element) { return element.is_string() || element.is_number() || element.is_boolean(); }

// Null means the property is absent; one that holds JSON null is still found. An element that is
// no object throws, even where the caller has a default.
const JsonElement* Find(const JsonElement& element, std::string_view propertyName) {
    if (!element.is_object()) ThrowWrongKind("Object", element);
    return Text::JsonMember(element, propertyName);
}

// The property when it holds a scalar; null for an absent or non-scalar property.
const JsonElement* FindScalar(const JsonElement& element, std::string_view propertyName) {
    // JSON null is no scalar, so callers treat {"n": null} like a missing "n".
    const JsonElement* property = Find(element, propertyName);
    return property != nullptr && IsScalar(*property) ? property : nullptr;
}

template <class T>
T ReadInteger(const JsonElement& value) {
    if (!value.is_number()) ThrowWrongKind("Number", value);
    const auto number = Text::JsonInteger<T>(value);
    // A value that is no number was refused above as a wrong kind; a number that cannot be had as
    // T is a format error instead.
    if (!number) throw FormatException();
    return *number;
}

std::string ReadText(const JsonElement& value) {
    if (auto text = Text::JsonValueAs<std::string>(value)) return std::move(*text);
    ThrowWrongKind("String", value);
}

bool ReadBool(const JsonElement& value) {
    if (auto flag = Text::JsonValueAs<bool>(value)) return *flag;
    ThrowWrongKind("Boolean", value);
}

// A double narrowed the way the platform's float parse narrows: beyond the
// float range is an infinity.
float Narrow(double value) {
    // The range is tested before the cast because casting a finite double outside the float range
    // is undefined. 1e39 becomes infinity and -1e39 negative infinity, while NaN and infinities go
    // straight to the cast, which keeps them.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
        return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

float ReadFloatNumber(const JsonElement& value) {
    if (!value.is_number()) ThrowWrongKind("Number", value);
    const float number = Narrow(value.get<double>());
    // Refuses JSON numbers too large for a float, which Narrow has turned into infinities: 1e39
    // throws here. ParseFloatText has no such check and returns the infinity.
    if (!std::isfinite(number)) throw FormatException();
    return number;
}

using Text::Ascii::IsBlank;

float ParseFloatText(const std::string& text) {
    const auto number = StringExtensions::ToDouble(text);
    if (!number) throw FormatException();
    return Narrow(*number);
}

const JsonElement& AsElement(const std::any& value) {
    // The pointer form of any_cast gives null on a type mismatch, so callers see
    // InvalidCastException instead of the standard library's exception. The stored type must be
    // exactly JsonElement; a plain std::string is refused.
    const auto* element = std::any_cast<JsonElement>(&value);
    if (element == nullptr) throw InvalidCastException();
    return *element;
}

const std::any* FindValue(const ObjectDictionary* dict, std::string_view key) {
    // A null dictionary looks the same as a missing key to the callers. The returned pointer
    // refers into the dictionary and lasts only as long as the entry.
    if (dict == nullptr) return nullptr;
    const auto found = dict->find(std::string(key));
    return found == dict->end() ? nullptr : &found->second;
}

// Strings come back without quotes, which dump() would add. JSON null becomes empty text, and
// numbers, arrays and objects become compact JSON, so an array of 1 and 2 gives "[1,2]".
std::string TextForm(const JsonElement& value) {
    switch (value.type()) {
        case JsonElement::value_t::string: return value.get<std::string>();
        case JsonElement::value_t::boolean: return value.get<bool>() ? "True" : "False";
        case JsonElement::value_t::null:
        case JsonElement::value_t::discarded: return std::string();
        default: return value.dump();
    }
}

}  // namespace

namespace Detail {
void ThrowNotAnObject(const JsonElement& element) { ThrowWrongKind("Object", element); }
}  // namespace Detail

OptionalText GetString(const JsonElement& element, std::string_view propertyName, OptionalText defaultValue) {
    const JsonElement* property = Find(element, propertyName);
    if (property == nullptr) return defaultValue;
    // An explicit null overrides the default: {"a": null} with default "x" gives an empty
    // optional, while a missing "a" or an array under it gives "x". This test must precede the
    // scalar test, which would send null to the default.
    if (property->is_null()) return std::nullopt;
    if (!IsScalar(*property)) return defaultValue;
    return ReadText(*property);
}

std::int32_t GetValue(const JsonElement& element, std::string_view propertyName, std::int32_t defaultValue) {
    const JsonElement* property = FindScalar(element, propertyName);
    return property == nullptr ? defaultValue : ReadInteger<std::int32_t>(*property);
}

bool GetBool(const JsonElement& element, std::string_view propertyName, bool defaultValue) {
    const JsonElement* property = FindScalar(element, propertyName);
    return property == nullptr ? defaultValue : ReadBool(*property);
}

// The empty result lets callers tell an absent or null property from a stored false, which GetBool
// with a default cannot show.
std::optional<bool> GetValueAsBool(const JsonElement& element, std::string_view propertyName) {
    const JsonElement* property = FindScalar(element, propertyName);
    if (property == nullptr) return std::nullopt;
    return ReadBool(*property);
}

std::optional<std::int32_t> GetValueAsInt(const JsonElement& element, std::string_view propertyName) {
    const JsonElement* property = FindScalar(element, propertyName);
    if (property == nullptr) return std::nullopt;
    return ReadInteger<std::int32_t>(*property);
}

std::optional<std::uint16_t> GetValueAsUInt16(const JsonElement& element, std::string_view propertyName) {
    const JsonElement* property = FindScalar(element, propertyName);
    if (property == nullptr) return std::nullopt;
    return ReadInteger<std::uint16_t>(*property);
}

std::optional<std::uint32_t> GetValueAsUInt32(const JsonElement& element, std::string_view propertyName) {
    const JsonElement* property = FindScalar(element, propertyName);
    if (property == nullptr) return std::nullopt;
    // Text is parsed here, whereas the other integer readers throw on a string. The branch has to
    // come before ReadInteger, which accepts numbers only.
    if (property->is_string()) return StringExtensions::ToUInt32(property->get<std::string>());
    return ReadInteger<std::uint32_t>(*property);
}

std::optional<float> GetValueAsFloat(const JsonElement& element, std::string_view propertyName) {
    const JsonElement* property = Find(element, propertyName);
    // Uses Find instead of FindScalar because the element overload sorts out the kinds itself.
    if (property == nullptr) return std::nullopt;
    return GetValueAsFloat(*property);
}

// True for a property that holds null as well.
bool PropertyExists(const JsonElement& element, std::string_view propertyName) {
    return Find(element, propertyName) != nullptr;
}

std::optional<float> GetValueAsFloat(const JsonElement& element) {
    if (element.is_number()) return ReadFloatNumber(element);
    // Booleans, nulls, arrays and objects give nothing instead of throwing.
    if (!element.is_string()) return std::nullopt;
    const auto& text = element.get_ref<const std::string&>();
    // Blank text counts as no value; other text that does not parse as a number throws.
    if (IsBlank(text)) return std::nullopt;
    return ParseFloatText(text);
}

OptionalText GetString(const JsonElement* element, std::string_view propertyName, OptionalText defaultValue) {
    // Only a null pointer gives the default here; an element that is present but no object still
    // throws.
    if (element == nullptr) return defaultValue;
    return GetString(*element, propertyName, std::move(defaultValue));
}

bool GetBool(const JsonElement* element, std::string_view propertyName, bool defaultValue) {
    if (element == nullptr) return defaultValue;
    return GetBool(*element, propertyName, defaultValue);
}

// Follows the kinds of GetValueAsFloat but does not call it, because a null, a boolean or blank
// text must give the caller's default here instead of an empty optional.
std::optional<float> GetFloat(const JsonElement* element, std::string_view propertyName,
                              std::optional<float> defaultValue) {
    if (element == nullptr) return defaultValue;
    const JsonElement* property = Find(*element, propertyName);
    if (property == nullptr) return defaultValue;
    if (property->is_number()) return ReadFloatNumber(*property);
    if (!property->is_string()) return defaultValue;
    const auto& text = property->get_ref<const std::string&>();
    if (IsBlank(text)) return defaultValue;
    return ParseFloatText(text);
}

std::optional<std::int16_t> GetInt16(const JsonElement* element, std::string_view propertyName,
                                     std::optional<std::int16_t> defaultValue) {
    if (element == nullptr) return defaultValue;
    const JsonElement* property = FindScalar(*element, propertyName);
    return property == nullptr ? defaultValue : ReadInteger<std::int16_t>(*property);
}

std::optional<std::uint16_t> GetUInt16(const JsonElement* element, std::string_view propertyName,
                                       std::optional<std::uint16_t> defaultValue) {
    if (element == nullptr) return defaultValue;
    const JsonElement* property = FindScalar(*element, propertyName);
    return property == nullptr ? defaultValue : ReadInteger<std::uint16_t>(*property);
}

std::optional<std::uint32_t> GetUInt32(const JsonElement* element, std::string_view propertyName,
                                       std::optional<std::uint32_t> defaultValue) {
    if (element == nullptr) return defaultValue;
    const JsonElement* property = FindScalar(*element, propertyName);
    if (property == nullptr) return defaultValue;
    // Read as a signed 32-bit number; a negative one is refused rather than wrapped.
    const auto number = ReadInteger<std::int32_t>(*property);
    // The default does not apply here: with default 5, a stored -1 gives an empty optional, while
    // an absent property gives 5. The cast below keeps the value, since negatives are gone.
    if (number < 0) return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

std::optional<JsonElement> GetDictionary(const JsonElement* element, std::string_view propertyName) {
    if (element == nullptr) return std::nullopt;
    const JsonElement* property = Find(*element, propertyName);
    if (property == nullptr) return std::nullopt;
    // Returned as a copy and without a kind check, so the result may hold a scalar or null.
    return *property;
}

OptionalText GetString(const ObjectDictionary* dict, std::string_view key) {
    const std::any* value = FindValue(dict, key);
    if (value == nullptr) return std::nullopt;
    // A key that holds JSON null gives empty text, not an empty optional, which here means a
    // missing key or a null dictionary.
    return TextForm(AsElement(*value));
}

std::optional<std::int32_t> GetInt(const ObjectDictionary* dict, std::string_view key) {
    // Must come before FindValue, which would report a null dictionary as a missing key. The other
    // readers of this dictionary type accept null.
    if (dict == nullptr) throw ArgumentNullException("dict");
    const std::any* value = FindValue(dict, key);
    if (value == nullptr) return std::nullopt;
    return ReadInteger<std::int32_t>(AsElement(*value));
}

std::optional<float> GetFloat(const ObjectDictionary* dict, std::string_view key) {
    const std::any* value = FindValue(dict, key);
    if (value == nullptr) return std::nullopt;
    return GetValueAsFloat(AsElement(*value));
}

std::optional<ObjectDictionary> GetDictionary(const ObjectDictionary* dict, std::string_view key) {
    const std::any* value = FindValue(dict, key);
    if (value == nullptr) return std::nullopt;
    // The values come out as std::any, so the result can be passed to these same readers for the
    // next level down.
    return GetDictionary<std::any>(AsElement(*value));
}

std::optional<JsonElement> GetJsonElement(const ObjectDictionary* dict, std::string_view key) {
    const std::any* value = FindValue(dict, key);
    if (value == nullptr) return std::nullopt;
    return AsElement(*value);
}

OptionalText GetString(const JsonElementDictionary& dict, std::string_view key) {
    const auto found = dict.find(std::string(key));
    if (found == dict.end()) return std::nullopt;
    // The values are elements already, so no cast from std::any can fail as it can in the
    // ObjectDictionary overload.
    return TextForm(found->second);
}

std::optional<std::int32_t> GetInt(const JsonElementDictionary& dict, std::string_view key) {
    const auto found = dict.find(std::string(key));
    if (found == dict.end()) return std::nullopt;
    return ReadInteger<std::int32_t>(found->second);
}

std::optional<float> GetFloat(const JsonElementDictionary& dict, std::string_view key) {
    const auto found = dict.find(std::string(key));
    if (found == dict.end()) return std::nullopt;
    // Accepts numbers only: the text "1.5" throws here, while the ObjectDictionary overload parses
    // it.
    return ReadFloatNumber(found->second);
}

std::optional<JsonElement> GetJsonElement(const JsonElementDictionary& dict, std::string_view key) {
    const auto found = dict.find(std::string(key));
    if (found == dict.end()) return std::nullopt;
    // A stored JSON null is returned as an element, so an empty optional means the key is missing.
    return found->second;
}

}  // namespace Varnok::Ostrel::Domain::JsonExtensions
