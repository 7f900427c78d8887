/*
 * Renames the keys of a JSON value recursively into a new value and writes it as text.
 */
#include "app/services/Json.hpp"

#include "domain/json/JsonNaming.hpp"

namespace Varnok::Ostrel::HostServices {

Json::Value Json::CamelCased(const Value& value) {
    if (value.is_object()) {
        Value result = Value::object();
        for (const auto& [key, member] : value.items()) {
            // Keys that become equal share one member, which takes the later value.
            result[Domain::JsonName(key, Domain::JsonNaming::CamelCase)] = CamelCased(member);
        }
        return result;
    }
    if (value.is_array()) {
        Value result = Value::array();
        for (const auto& item : value) result.push_back(CamelCased(item));
        return result;
    }
    return value;
}

// Invalid UTF-8 becomes U+FFFD instead of an exception.
std::string Json::Dump(const Value& value) { return value.dump(2, ' ', false, Value::error_handler_t::replace); }

std::string Json::Serialize(const Value& value) { return Dump(CamelCased(value)); }

}  // namespace Varnok::Ostrel::HostServices
