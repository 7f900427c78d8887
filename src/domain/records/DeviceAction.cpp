/*
 * Fills an action's text and sort number from one enum member, and writes the action as JSON in a
 * fixed key order. Absent basic texts become null, while the optional dialog parts lose their key.
 */
#include "domain/records/DeviceAction.hpp"

#include "domain/extensions/EnumExtensions.hpp"
#include "domain/json/JsonValues.hpp"

namespace Varnok::Ostrel::Model {

using Domain::JsonName;
using Domain::JsonNaming;
using Domain::JsonValues::Nullable;

// DrisselLCD gives Group "Drissel-LCD" and OrderGroup 300, keeping heading and sort position in
// step.
void DeviceAction::SetGroupAndOrder(GroupAndOrder g) {
    Group = Domain::Extensions::GetDescription(g);
    OrderGroup = static_cast<std::int32_t>(g);
}

void DeviceAction::SetNameAndOrder(ActionNameAndOrder a) {
    Name = Domain::Extensions::GetDescription(a);
    OrderName = static_cast<std::int32_t>(a);
}

Json DeviceAction::ToJson(JsonNaming naming) const {
    Json json = Json::object();
    json[JsonName("Name", naming)] = Nullable(Name);
    json[JsonName("Group", naming)] = Nullable(Group);
    json[JsonName("Method", naming)] = Nullable(Method);
    json[JsonName("Enabled", naming)] = Enabled;
    json[JsonName("OrderName", naming)] = OrderName;
    json[JsonName("OrderGroup", naming)] = OrderGroup;
    json[JsonName("Permission", naming)] = Nullable(Permission);
    if (Tags) json[JsonName("Tags", naming)] = *Tags;
    json[JsonName("Cancelable", naming)] = Cancelable;
    // Nests the follow-up action, which may nest its own, so the chain must not loop back.
    if (Action) json[JsonName("Action", naming)] = Action->ToJson(naming);
    // Copies the map's keys as they stand; naming does not reach them.
    if (Confirmation) json[JsonName("Confirmation", naming)] = *Confirmation;
    if (Acknowledgement) json[JsonName("Acknowledgement", naming)] = *Acknowledgement;
    if (Title) json[JsonName("Title", naming)] = *Title;
    if (Message) json[JsonName("Message", naming)] = *Message;
    if (ProgressEvent) json[JsonName("ProgressEvent", naming)] = *ProgressEvent;
    return json;
}

}  // namespace Varnok::Ostrel::Model
