#pragma once
// The one way JSON text from outside (the front end, its folders) is parsed:
// with a bound on its size and nesting. Deep values are copied, compared and
// written recursively, so a text nested deep enough would overflow the stack
// long after the parse itself; a huge one would take the memory of the host.
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Varnok::Text {

struct JsonTextLimits {
    static constexpr std::size_t MaxDepth = 512;
    static constexpr std::size_t MaxBytes = std::size_t{16} << 20;
};

// Why `text` is beyond the limits (its brackets outside strings nest deeper
// than MaxDepth, or it is longer than MaxBytes); none when it is within them.
std::optional<std::string> JsonTextBeyondLimits(std::string_view text);

// `text` parsed into `Json` (an nlohmann::basic_json). A text beyond the
// limits, or one holding a number beyond the range of a double, fails with
// the parser's own parse error, as text that is not JSON does: each caller
// keeps its one answer to bad JSON.
template <class Json>
Json ParseJsonText(std::string_view text) {
    if (auto problem = JsonTextBeyondLimits(text)) throw Json::parse_error::create(101, 0, *problem, nullptr);
    try {
        return Json::parse(text);
    } catch (const typename Json::out_of_range&) {
        // Its message would repeat the number, which can be any length.
        throw Json::parse_error::create(101, 0, "a number is beyond the range of a double", nullptr);
    }
}

// The front end's text named by `subject` ("The settings text"), which the
// call must give: none fails with FormatException saying that it is missing.
std::string_view GivenJsonText(const std::optional<std::string>& text, std::string_view subject);

// Why a text refused by the parser is not JSON, in this system's words: what
// it is (`subject`) and where it fails, never the parser's own text, which
// quotes what it read. `byte` is the parser's count of bytes read when it failed.
[[noreturn]] void ThrowJsonTextFault(std::string_view subject, std::string_view text, std::size_t byte);
// The same for a text refused for `reason` as a whole ("it nests deeper ...").
[[noreturn]] void ThrowJsonTextFault(std::string_view subject, std::string_view reason);

// `text`, the front end's argument named by `subject`, parsed as ParseJsonText
// does; every refusal is a FormatException from ThrowJsonTextFault.
template <class Json>
Json ParseJsonArgument(std::string_view text, std::string_view subject) {
    if (auto problem = JsonTextBeyondLimits(text)) ThrowJsonTextFault(subject, *problem);
    try {
        return Json::parse(text);
    } catch (const typename Json::parse_error& e) {
        ThrowJsonTextFault(subject, text, e.byte);
    } catch (const typename Json::out_of_range&) {
        ThrowJsonTextFault(subject, "a number is beyond the range of a double");
    }
}

template <class Json>
Json ParseJsonArgument(const std::optional<std::string>& text, std::string_view subject) {
    return ParseJsonArgument<Json>(GivenJsonText(text, subject), subject);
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

}  // namespace Varnok::Text
