#pragma once
// The small steps every reader of the front end's JSON takes: parse within
// the size and nesting bounds, find a member, walk a path of members, take a
// whole number that fits. Each step answers "not there" with a null or a none,
// so each caller keeps its own answer (and its own error text) to a request
// that lacks what it needs.
#include <concepts>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/text/JsonText.hpp"

namespace Varnok::Ostrel::Domain::JsonReading {

using Json = nlohmann::ordered_json;

// `text` parsed; beyond the bounds or not JSON fails with the parser's parse_error.
Json Parse(std::string_view text);

// The member `name`; null when `object` is no object or lacks it.
const Json* Member(const Json& object, std::string_view name);

// The member reached through `names` in turn; null when any step is missing.
const Json* Path(const Json& root, std::initializer_list<std::string_view> names);

// The member's text when it is a string; none for any other kind or when absent.
std::optional<std::string> StringMember(const Json& object, std::string_view name);

// A number of integer kind within the range of `I` (with `wholeFloats`, also a
// float without a fraction); none for anything else.
template <std::integral I>
std::optional<I> Whole(const Json& value, bool wholeFloats = false) {
    return ::Varnok::Text::JsonInteger<I>(value, wholeFloats);
}

}  // namespace Varnok::Ostrel::Domain::JsonReading
