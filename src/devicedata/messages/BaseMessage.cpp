/*
 * Reads a message's kind from JSON and writes it back ahead of the members that a derived class
 * adds through WriteMembers.
 */
#include "devicedata/messages/BaseMessage.hpp"

namespace Varnok::Devices::Messages {

BaseMessage::BaseMessage(const Json& json) : type(JsonRead::Text(JsonRead::Member(RequireObject(json), "type"))) {}

Json BaseMessage::ToJson() const {
    Json out = Json::object();
    if (type) out["type"] = *type;
    WriteMembers(out);
    return out;
}

void BaseMessage::WriteMembers(Json&) const {}

}  // namespace Varnok::Devices::Messages
