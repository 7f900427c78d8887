#pragma once
// One text for the user, with its severity.
#include <array>
#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/EnumNames.hpp"

namespace Varnok::Ostrel::Model {

class Message {
public:
    // Lower-case member names: every JSON form shows exactly these words.
    VARNOK_CLASS_ENUM(Severity, std::int32_t,
        error = 0,
        info = 1,
        warning = 2);

    Message(Severity severity, std::string text) : MessageSeverity(severity), MessageText(std::move(text)) {}

    Severity MessageSeverity;
    std::string MessageText;

    // {"severity": member name, "message": text}
    nlohmann::ordered_json ToJson() const;

    bool operator==(const Message&) const = default;
};

}  // namespace Varnok::Ostrel::Model
