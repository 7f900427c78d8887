/*
 * Collects a status, messages and keyed entries, and writes them as one flat JSON object.
 */
#include "app/models/CommandResponse.hpp"

#include "app/services/Json.hpp"
#include "core/Exceptions.hpp"

namespace Varnok::Ostrel::Models {

// Entries sit in a list rather than a map so that they are written in the order added; the linear
// search here is what refuses a second entry with the same key.
void CommandResponse::Add(const std::string& key, Value data) {
    for (const auto& entry : ExtensionData) {
        if (entry.first == key) {
            throw ArgumentException("An item with the same key has already been added. Key: " + key, "key");
        }
    }
    ExtensionData.emplace_back(key, std::move(data));
}

CommandResponse& CommandResponse::AddMessage(Model::Message::Severity severity, std::string message) {
    // The list is made on the first message, so a response that was given none writes no
    // "messages" member.
    if (!Messages) Messages.emplace();
    Messages->emplace_back(severity, std::move(message));
    return *this;
}

std::string CommandResponse::Json() const {
    // Indexed by the numeric value of Statuses, so the order must follow that enum: Success is 2
    // and gives "success".
    static constexpr const char* StatusNames[] = {"error", "failed", "success"};
    Value json = Value::object();
    if (Messages) {
        Value list = Value::array();
        for (const auto& message : *Messages) list.push_back(message.ToJson());
        json["messages"] = std::move(list);
    }
    json["status"] = StatusNames[static_cast<int>(Status)];
    // The entries' keys stay as added; only their values' names are camel-cased.
    for (const auto& [key, data] : ExtensionData) json[key] = HostServices::Json::CamelCased(data);
    return HostServices::Json::Dump(json);
}

}  // namespace Varnok::Ostrel::Models
