/*
 * Reads typed values out of JSON items, with an empty optional standing for whatever can't be
 * read. The public parsers look up members by name and hand the resulting pointer, null when the
 * member is missing, to small helpers that decide which JSON kinds they accept. The overloads
 * taking a name first step into that member and then run the plain overload on it. The two parts
 * of a result are read independently, so one may be empty while the other holds a value.
 */
#include "programming/endpoint/JsonParser.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/text/JsonText.hpp"
#include "core/text/StringExtensions.hpp"

namespace Varnok::Ostrel::Domain::Programmers {

namespace {

using JsonElement = JsonParser::JsonElement;

using Varnok::Text::JsonMember;

// Whole JSON numbers and text are accepted, while a JSON number with a fraction part, such as 5.0,
// is neither and gives empty. Text goes through 64 bits first so that the range check sees the
// real number: for a 16-bit unsigned T, "70000" and "-1" both give empty instead of wrapping.
template <class T>
std::optional<T> IntegerOf(const JsonElement* value) {
    if (value == nullptr) return std::nullopt;
    if (value->is_number_integer()) return Varnok::Text::JsonInteger<T>(*value);
    if (!value->is_string()) return std::nullopt;
    const auto number = StringExtensions::ToInt64(value->get_ref<const std::string&>());
    if (!number || !std::in_range<T>(*number)) return std::nullopt;
    return static_cast<T>(*number);
}

std::optional<float> FloatOf(const JsonElement* value) {
    if (value == nullptr) return std::nullopt;
    // Held as a double until the range is checked, because casting a double beyond the float range
    // is undefined; 1e39 is finite here but still gives empty.
    std::optional<double> number;
    if (value->is_number())
        number = value->get<double>();
    else if (value->is_string())
        number = StringExtensions::ToDouble(value->get_ref<const std::string&>());
    // Beyond the float range, or not a number at all, is unreadable.
    if (!number || !std::isfinite(*number) || std::fabs(*number) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(*number);
}

JsonParser::Unit UnitOf(const JsonElement& element) {
    const JsonElement* unit = JsonMember(element, "Unit");
    return unit == nullptr ? std::nullopt : IntegerOf<std::uint16_t>(JsonMember(*unit, "UnitCode"));
}

std::optional<std::string> TextOf(const JsonElement* value) {
    return value == nullptr ? std::nullopt : Varnok::Text::JsonValueAs<std::string>(*value);
}

// The return type is that of the reader, so the empty braces yield a pair with both parts empty.
// With {"Low":{"Value":5}} and the name Low, the integer reader gives 5 and no unit.
template <class Read>
auto Named(const JsonElement& element, std::string_view name, Read read) -> decltype(read(element)) {
    const JsonElement* member = JsonMember(element, name);
    if (member == nullptr) return {};
    return read(*member);
}

}  // namespace

std::pair<std::optional<std::int32_t>, JsonParser::Unit> JsonParser::ParseIntValue(const JsonElement& element) {
    return {IntegerOf<std::int32_t>(JsonMember(element, "Value")), UnitOf(element)};
}

std::pair<std::optional<std::uint32_t>, JsonParser::Unit> JsonParser::ParseUIntValue(const JsonElement& element) {
    return {IntegerOf<std::uint32_t>(JsonMember(element, "Value")), UnitOf(element)};
}

std::pair<std::optional<float>, JsonParser::Unit> JsonParser::ParseFloatValue(const JsonElement& element) {
    return {FloatOf(JsonMember(element, "Value")), UnitOf(element)};
}

std::pair<std::optional<std::int32_t>, JsonParser::Unit> JsonParser::ParseIntValue(const JsonElement& element,
                                                                                   std::string_view name) {
    // A lambda is needed because ParseIntValue is overloaded and its bare name could not be
    // deduced as a template argument.
    return Named(element, name, [](const JsonElement& e) { return ParseIntValue(e); });
}

std::pair<std::optional<std::uint32_t>, JsonParser::Unit> JsonParser::ParseUIntValue(const JsonElement& element,
                                                                                     std::string_view name) {
    return Named(element, name, [](const JsonElement& e) { return ParseUIntValue(e); });
}

std::pair<std::optional<float>, JsonParser::Unit> JsonParser::ParseFloatValue(const JsonElement& element,
                                                                              std::string_view name) {
    return Named(element, name, [](const JsonElement& e) { return ParseFloatValue(e); });
}

std::pair<std::optional<std::string>, std::optional<bool>> JsonParser::ParseAlarm(const JsonElement& element) {
    // Only a JSON boolean counts here; the text "true" or the number 1 gives an empty second part.
    const JsonElement* enabled = JsonMember(element, "Enabled");
    return {TextOf(JsonMember(element, "Name")),
            enabled != nullptr && enabled->is_boolean() ? std::optional<bool>(enabled->get<bool>()) : std::nullopt};
}

std::pair<std::optional<std::string>, std::optional<std::string>> JsonParser::ParseParameter(
    const JsonElement& element) {
    return {TextOf(JsonMember(element, "Name")), TextOf(JsonMember(element, "Id"))};
}

}  // namespace Varnok::Ostrel::Domain::Programmers
