/*
 * Converts single JSON values to C++ values and back for the field tables. The templates in the
 * header look a member up, pick the reader by the member's type and pass a pointer, where a null
 * pointer means the member is absent. Scalar readers answer that with none, List with an
 * exception. Text, Codes and DateText also turn a JSON null into none; the other readers throw on
 * it, so the templates deal with null before calling them. A wrong JSON type throws
 * InvalidCastException, while unreadable text mostly throws FormatException.
 */
#include "devicedata/messages/JsonFields.hpp"

#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "core/text/Ascii.hpp"
#include "core/text/DateText.hpp"
#include "core/text/JsonText.hpp"
#include "core/text/NumberText.hpp"
#include "core/text/StringExtensions.hpp"

namespace Varnok::Devices::Messages {
namespace {

// Serves error texts only. The default case takes in both signed and unsigned integers, which the
// library keeps as separate types.
const char* KindName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: return "Object";
        case Json::value_t::array: return "Array";
        case Json::value_t::string: return "String";
        case Json::value_t::boolean: return "Boolean";
        case Json::value_t::number_float: return "Float";
        case Json::value_t::null: return "Null";
        default: return "Integer";
    }
}

// Being noreturn lets the readers below end with this call and no return statement.
[[noreturn]] void CannotConvert(const Json& value, std::string_view to) {
    throw InvalidCastException(fmt::format("Can not convert {} to {}.", KindName(value), to));
}

template <class I>
std::optional<I> Integer(const Json* value, std::string_view to) {
    if (!value) return std::nullopt;
    if (value->is_number()) {
        // A number that does not fit, such as 3000000000 for Int32, returns nothing here and falls
        // through to the throw at the end.
        if (auto number = ::Varnok::Text::JsonInteger<I>(*value, true)) return number;
    } else if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        std::optional<I> parsed;
        if constexpr (std::is_signed_v<I>)
            parsed = StringExtensions::ToInt32(text);
        else
            parsed = StringExtensions::ToUInt32(text);
        if (parsed) return parsed;
        throw FormatException(fmt::format("Could not convert string to {}: {}.", to, text));
    } else if (value->is_boolean()) {
        return static_cast<I>(value->get<bool>() ? 1 : 0);
    } else {
        CannotConvert(*value, to);
    }
    throw InvalidCastException(fmt::format("Value was either too large or too small for an {}.", to));
}

}  // namespace

const Json& RequireObject(const Json& json) {
    if (!json.is_object()) CannotConvert(json, "Object");
    return json;
}

namespace JsonRead {

const Json* Member(const Json& object, std::string_view name, bool ignoreCase) {
    if (!ignoreCase) return ::Varnok::Text::JsonMember(object, name);
    if (!object.is_object()) return nullptr;
    // The first match in document order wins: asking {"Id":1,"ID":2} for "id" gives 1. The pointer
    // refers into the object and is valid only while that lives unchanged.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (::Varnok::Text::Ascii::EqualsIgnoreCase(it.key(), name)) return &*it;
    return nullptr;
}

std::optional<std::string> Text(const Json* value) {
    if (!value || value->is_null()) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    if (value->is_boolean()) return value->get<bool>() ? "True" : "False";
    // Floats must be tested before is_number, which is true for them as well and would send them
    // to dump.
    if (value->is_number_float()) return ::Varnok::Text::NumberText(value->get<double>());
    if (value->is_number()) return value->dump();
    CannotConvert(*value, "String");
}

std::optional<std::int32_t> Int32(const Json* value) { return Integer<std::int32_t>(value, "Int32"); }
std::optional<std::uint32_t> UInt32(const Json* value) { return Integer<std::uint32_t>(value, "UInt32"); }

std::optional<double> Double(const Json* value) {
    if (!value) return std::nullopt;
    if (value->is_number()) return value->get<double>();
    if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        if (auto parsed = StringExtensions::ToDouble(text)) return parsed;
        throw FormatException(fmt::format("Could not convert string to double: {}.", text));
    }
    // Booleans end here, although the integer readers take them as 1 and 0.
    CannotConvert(*value, "Double");
}

std::optional<bool> Flag(const Json* value) {
    if (!value) return std::nullopt;
    if (value->is_boolean()) return value->get<bool>();
    // Integers other than 0 are true, so 2 gives true, but the float 1.0 fails and so does the
    // text "1".
    if (value->is_number_integer()) return value->get<std::int64_t>() != 0;
    if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        if (::Varnok::Text::Ascii::EqualsIgnoreCase(text, "true")) return true;
        if (::Varnok::Text::Ascii::EqualsIgnoreCase(text, "false")) return false;
        throw FormatException(fmt::format("String '{}' was not recognized as a valid Boolean.", text));
    }
    CannotConvert(*value, "Boolean");
}

std::optional<DateTime> Date(const Json* value) {
    if (!value) return std::nullopt;
    if (!value->is_string()) CannotConvert(*value, "DateTime");
    const auto& text = value->get_ref<const std::string&>();
    if (auto parsed = Varnok::Text::ParseDate(text, DateTimeStyles::RoundtripKind)) return parsed;
    throw FormatException(fmt::format("Could not convert string to DateTime: {}.", text));
}

std::optional<DateTime> DateText(const Json* value) {
    // Going through Text lets numbers and booleans reach the parser instead of throwing as in
    // Date; objects and arrays still throw.
    auto text = Text(value);
    if (!text) return std::nullopt;
    return Varnok::Text::ParseDate(*text, DateTimeStyles::RoundtripKind);
}

std::optional<std::string> Codes(const Json* value) {
    // The array [1, "x"] becomes "1,x", while a nested array or object inside it throws in Text.
    if (!value || !value->is_array()) return Text(value);
    std::vector<std::string> texts;
    // A null item is taken as empty text rather than failing the join.
    for (const auto& item : *value) texts.push_back(Text(&item).value_or(""));
    return StringExtensions::DelimitStrings(texts, ",");
}

void NullRequired(std::string_view name) {
    throw InvalidCastException(fmt::format("Null can not be converted to the required value of '{}'.", name));
}

const Json& List(const Json* value) {
    // Absent and null fail differently: no member gives ArgumentNullException, a JSON null gives
    // "Can not convert Null to Array."
    if (!value) throw ArgumentNullException("source");
    if (!value->is_array()) CannotConvert(*value, "Array");
    return *value;
}

}  // namespace JsonRead

namespace JsonWrite {

std::string Date(const DateTime& value) { return Varnok::Text::FullRoundTripDateText(value); }

Json Double(double value) {
    // JSON has no such numbers and the library would write them as null, which a required double
    // refuses on reading.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    return value;
}

}  // namespace JsonWrite

}  // namespace Varnok::Devices::Messages
