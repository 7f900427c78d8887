#pragma once
// The one way JSON text from outside (the front end, its folders, stored
// files, device bodies) is parsed and read: ParseJson bounds its size and
// nesting, and the members below read what it gives. Deep values are copied,
// compared and written recursively, so a text nested deep enough would
// overflow the stack long after the parse itself; a huge one would take the
// memory of the host.
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Varnok::Text {

struct JsonTextLimits {
    static constexpr std::size_t MaxDepth = 512;
    static constexpr std::size_t MaxBytes = std::size_t{16} << 20;
};

// The front end's text named by `subject` ("The settings text"), which the
// call must give: none fails with FormatException saying that it is missing.
std::string_view GivenJsonText(const std::optional<std::string>& text, std::string_view subject);

// The steps of ParseJson.
namespace Detail {

// Why `text` is beyond the limits (its brackets outside strings nest deeper
// than MaxDepth, or it is longer than MaxBytes); none when it is within them.
std::optional<std::string> JsonTextBeyondLimits(std::string_view text);

// Why a text refused by the parser is not JSON, in this system's words: what
// it is (`subject`) and where it fails, never the parser's own text, which
// quotes what it read. `byte` is the parser's count of bytes read when it failed.
[[noreturn]] void ThrowJsonTextFault(std::string_view subject, std::string_view text, std::size_t byte);
// The same for a text refused for `reason` as a whole ("it nests deeper ...").
[[noreturn]] void ThrowJsonTextFault(std::string_view subject, std::string_view reason);

}  // namespace Detail

// The text with comments and trailing commas removed, strings untouched; with
// `keepPositions`, every character outside a comment keeps its line and
// column. An unterminated comment fails with FormatException.
std::string JsonWithoutComments(std::string_view text, bool keepPositions = false);

// How ParseJson reads a text.
struct JsonTerms {
    // Names the text in a refusal ("The settings text"): every refusal is then a
    // FormatException naming it and where it fails. Empty: the parser's own
    // parse_error, for a caller that gives its own answer to bad JSON.
    std::string_view Subject;
    // Comments and trailing commas allowed, as the fake-data files and the
    // data-log parameters have them.
    bool Comments = false;
};

// `text` parsed into `Json` (an nlohmann::basic_json), within JsonTextLimits.
// A text beyond them, or one holding a number beyond the range of a double,
// is refused as text that is not JSON is, and never with the number quoted.
template <class Json>
Json ParseJson(std::string_view text, JsonTerms terms = {}) {
    std::string plain;
    if (terms.Comments) text = plain = JsonWithoutComments(text, true);
    const auto refuse = [&](const std::string& reason) {
        if (terms.Subject.empty()) throw Json::parse_error::create(101, 0, reason, nullptr);
        Detail::ThrowJsonTextFault(terms.Subject, reason);
    };
    if (auto problem = Detail::JsonTextBeyondLimits(text)) refuse(*problem);
    try {
        return Json::parse(text);
    } catch (const typename Json::parse_error& e) {
        if (terms.Subject.empty()) throw;
        Detail::ThrowJsonTextFault(terms.Subject, text, e.byte);
    } catch (const typename Json::out_of_range&) {
        refuse("a number is beyond the range of a double");
    }
    return Json();
}

// The front end's argument: none fails with FormatException saying that the
// text named by the terms' subject is missing.
template <class Json, class Given>
requires std::same_as<Given, std::optional<std::string>> Json ParseJson(const Given& text, JsonTerms terms) {
    return ParseJson<Json>(GivenJsonText(text, terms.Subject), terms);
}

// The member `name` of `object`; null when `object` is no object or has no such member.
template <class Json>
const Json* JsonMember(const Json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// A number of integer kind within the range of `I`; with `wholeFloats`, also a
// floating-point number without a fraction within it. None for anything else.
template <std::integral I, class Json>
std::optional<I> JsonInteger(const Json& value, bool wholeFloats = false) {
    if (value.is_number_unsigned()) {
        const auto number = value.template get<std::uint64_t>();
        if (std::in_range<I>(number)) return static_cast<I>(number);
    } else if (value.is_number_integer()) {
        const auto number = value.template get<std::int64_t>();
        if (std::in_range<I>(number)) return static_cast<I>(number);
    } else if (wholeFloats && value.is_number_float()) {
        const double number = value.template get<double>();
        // The upper bound plus one is exact as a double even for 64-bit types.
        if (std::trunc(number) == number && number >= static_cast<double>(std::numeric_limits<I>::min()) &&
            number < static_cast<double>(std::numeric_limits<I>::max()) + 1.0)
            return static_cast<I>(number);
    }
    return std::nullopt;
}

// The member reached through `names` in turn; null when any step is missing.
template <class Json>
const Json* JsonPath(const Json& root, std::initializer_list<std::string_view> names) {
    const Json* at = &root;
    for (const auto name : names)
        if ((at = JsonMember(*at, name)) == nullptr) return nullptr;
    return at;
}

// The value as `T` when it is of T's kind: a text, a bool, or a number that
// JsonInteger takes; none for any other.
template <class T, class Json>
std::optional<T> JsonValueAs(const Json& value, bool wholeFloats = false) {
    if constexpr (std::is_same_v<T, std::string>) {
        if (value.is_string()) return value.template get<std::string>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (value.is_boolean()) return value.template get<bool>();
    } else {
        static_assert(std::integral<T>, "a member is read as a text, a bool or an integer");
        return JsonInteger<T>(value, wholeFloats);
    }
    return std::nullopt;
}

// The member's text when it is a string; none for any other kind or when absent.
template <class Json>
std::optional<std::string> JsonStringMember(const Json& object, std::string_view name) {
    const Json* value = JsonMember(object, name);
    return value == nullptr ? std::nullopt : JsonValueAs<std::string>(*value);
}

// How a typed read takes a member that is there but null.
enum class JsonNull { Refused, Absent };

// The member `name` of `object` as `T` (JsonValueAs); none when it is absent
// (or null, with JsonNull::Absent). A value of another kind is refused with
// what `refusal(name, value)` gives, so each caller keeps its own words.
template <class T, class Json, class Refusal>
std::optional<T> JsonMemberAs(const Json& object, std::string_view name, Refusal&& refusal,
                              JsonNull null = JsonNull::Refused, bool wholeFloats = false) {
    const Json* value = JsonMember(object, name);
    if (value == nullptr || (null == JsonNull::Absent && value->is_null())) return std::nullopt;
    if (auto read = JsonValueAs<T>(*value, wholeFloats)) return read;
    throw refusal(name, *value);
}

}  // namespace Varnok::Text
