// The front end's JSON is outside input: every reader must end any document
// with a value, the default, or one of the readers' own errors.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Exceptions.hpp"
#include "domain/json/JsonExtensions.hpp"

using namespace Varnok::Ostrel::Domain::JsonExtensions;

namespace {

// Puts one property through every reader that looks it up by name. Results are dropped; what
// counts is how each call ends.
void ReadProperty(const JsonElement& element, std::string_view name) {
    // Each call gets its own guard, so one reader's refusal does not skip the rest. Only library
    // exceptions are caught; any other type escapes and ends the run.
    auto guarded = [](auto&& read) {
        try {
            read();
        } catch (const Varnok::Exception&) {
        }
    };
    guarded([&] { GetString(element, name, "d"); });
    guarded([&] { GetValue(element, name, 1); });
    guarded([&] { GetBool(element, name, true); });
    guarded([&] { GetValueAsBool(element, name); });
    guarded([&] { GetValueAsInt(element, name); });
    guarded([&] { GetValueAsUInt16(element, name); });
    guarded([&] { GetValueAsUInt32(element, name); });
    guarded([&] { GetValueAsFloat(element, name); });
    guarded([&] { PropertyExists(element, name); });
    // From here on the element is passed by pointer, which selects the other set of overloads.
    guarded([&] { GetFloat(&element, name, 1.0f); });
    guarded([&] { GetInt16(&element, name); });
    guarded([&] { GetUInt16(&element, name); });
    guarded([&] { GetUInt32(&element, name); });
    guarded([&] { GetDictionary(&element, name); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // With exceptions turned off, malformed text comes back as a discarded value instead of a
    // throw.
    const JsonElement document = JsonElement::parse(text, nullptr, false);
    if (document.is_discarded()) return 0;
    try {
        // Runs before the object test, so bare numbers, strings and arrays reach this reader too.
        GetValueAsFloat(document);
    } catch (const Varnok::Exception&) {
    }
    if (!document.is_object()) return 0;
    for (const auto& [name, value] : document.items()) {
        ReadProperty(document, name);
        try {
            // These calls share one try: the first refusal skips the remaining map readers for
            // this name, and the next name starts with a new map.
            const auto map = GetDictionary<>(document);
            GetString(&*map, name);
            GetFloat(&*map, name);
            GetJsonElement(&*map, name);
            GetDictionary(&*map, name);
            GetInt(&*map, name);
        } catch (const Varnok::Exception&) {
        }
        try {
            const auto elements = GetDictionary<JsonElement>(document);
            GetString(*elements, name);
            GetInt(*elements, name);
            GetFloat(*elements, name);
        } catch (const Varnok::Exception&) {
        }
        // Goes one level down only: in {"a":{"b":{"c":1}}} the names a and b are looked up, but c
        // is not.
        if (value.is_object()) {
            for (const auto& inner : value.items()) ReadProperty(value, inner.key());
        }
    }
    // Exercises the missing-name path, and is the only property lookup made for an empty object.
    ReadProperty(document, "absent");
    return 0;
}
