/*
 * Writes both keys in fixed lower case, with no naming choice, and the severity as a word.
 */
#include "domain/records/Message.hpp"

#include <nlohmann/json.hpp>

namespace Varnok::Ostrel::Model {

nlohmann::ordered_json Message::ToJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["severity"] = ToString(MessageSeverity);
    json["message"] = MessageText;
    return json;
}

}  // namespace Varnok::Ostrel::Model
