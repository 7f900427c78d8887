#pragma once
// The shared writer of the application's own answers (the generic answer
// object, file lists): camel-case member names and map keys, indented.
#include <string>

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

}  // namespace Varnok::Ostrel::HostServices
