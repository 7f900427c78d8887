#pragma once
// The shared writer of the application's own answers (the generic answer
// object, file lists): camel-case member names and map keys, indented.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Varnok::Ostrel::HostServices {

class Json {
public:
    using Value = nlohmann::ordered_json;

    Json() = delete;

    // `value` with every object key in camel case, at every depth.
    static Value CamelCased(const Value& value);
    // The indented text of CamelCased(value).
    static std::string Serialize(const Value& value);
    static std::string Dump(const Value& value);
};

// The document options of the fake-data files and the connector's arguments:
// comments are skipped and trailing commas allowed. Fails with
// FormatException naming the fault.
class JsonDocumentOptions {
public:
    JsonDocumentOptions() = delete;
    // `subject` names the text in a refusal (Text::ParseJsonArgument).
    static nlohmann::ordered_json Parse(std::string_view text, std::string_view subject);
    // The text with comments and trailing commas removed, strings untouched;
    // with `keepPositions`, every character outside a comment keeps its line and column.
    static std::string Normalise(std::string_view text, bool keepPositions = false);
};

}  // namespace Varnok::Ostrel::HostServices
