#pragma once
// The generic answer object of a module call that no device response fits:
// a status, optional messages and extension entries at the top level.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "domain/records/Message.hpp"

namespace Varnok::Ostrel::Models {

class CommandResponse {
public:
    using Value = nlohmann::ordered_json;
    // ResponseStatus: Error 0, Failed 1, Success 2.
    enum class Statuses { Error = 0, Failed = 1, Success = 2 };

    CommandResponse() = default;

    // ArgumentException when the key is already present.
    void Add(const std::string& key, Value data);
    CommandResponse& AddMessage(Model::Message::Severity severity, std::string message);
    // Indented; "messages" (when any), "status", then the entries as added.
    std::string Json() const;

    std::vector<std::pair<std::string, Value>> ExtensionData;
    std::optional<std::vector<Model::Message>> Messages;
    Statuses Status = Statuses::Error;
};

}  // namespace Varnok::Ostrel::Models
