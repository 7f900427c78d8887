/*
 * Finds members by pointer into the parsed document, so a missing step ends a walk with null and
 * no exception.
 */
#include "domain/json/JsonReading.hpp"

namespace Varnok::Ostrel::Domain::JsonReading {

Json Parse(std::string_view text) { return Varnok::Text::ParseJsonText<Json>(text); }

const Json* Member(const Json& object, std::string_view name) { return Varnok::Text::JsonMember(object, name); }

// With no names the result is `root` itself, so the pointer must not outlive it.
const Json* Path(const Json& root, std::initializer_list<std::string_view> names) {
    const Json* at = &root;
    for (const auto name : names)
        if ((at = Member(*at, name)) == nullptr) return nullptr;
    return at;
}

std::optional<std::string> StringMember(const Json& object, std::string_view name) {
    const Json* value = Member(object, name);
    // The kind is checked first because get throws for any other kind.
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

}  // namespace Varnok::Ostrel::Domain::JsonReading
