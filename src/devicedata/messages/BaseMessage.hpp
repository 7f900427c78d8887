#pragma once
// The base of every device-data message: its kind, named by "type".
#include <optional>
#include <string>
#include <string_view>

#include "devicedata/messages/JsonFields.hpp"

namespace Varnok::Devices::Messages {

class BaseMessage {
public:
    std::optional<std::string> type;

    BaseMessage() = default;
    // "type" of the object as text.
    explicit BaseMessage(const Json& json);
    virtual ~BaseMessage() = default;

    // "type" first (left out when none), then the kind's members.
    Json ToJson() const;

protected:
    explicit BaseMessage(std::string_view kind) : type(std::string(kind)) {}
    virtual void WriteMembers(Json& out) const;
};

}  // namespace Varnok::Devices::Messages
