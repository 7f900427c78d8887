#pragma once
// The one way JSON text from outside (the front end, its folders) is parsed:
// with a bound on its size and nesting. Deep values are copied, compared and
// written recursively, so a text nested deep enough would overflow the stack
// long after the parse itself; a huge one would take the memory of the host.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace Varnok::Text
