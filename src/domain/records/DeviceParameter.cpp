/*
 * Writes displayed parameters as JSON, the common members first and then those of the actual kind.
 * Each derived ToJson starts from the base object and appends to it, passing the same naming on.
 * The alarm value is a plain struct that writes its own nested object.
 */
#include "domain/records/DeviceParameter.hpp"

#include <type_traits>

#include <nlohmann/json.hpp>

#include "domain/extensions/EnumExtensions.hpp"
#include "domain/json/JsonValues.hpp"
#include "domain/records/DeviceParameterMultiValue.hpp"

namespace Varnok::Ostrel::Model {

using Domain::JsonName;
using Domain::JsonNaming;
using Domain::JsonValues::Nullable;

// Stops the build if the alias spelt out in the header drifts from the library's object type, on
// which the conversion to a JSON object below relies.
static_assert(std::is_same_v<UntypedMap, Json::object_t>);

void DeviceParameter::SetGroupAndOrder(GroupAndOrder g) {
    Group = Domain::Extensions::GetDescription(g);
    OrderGroup = static_cast<std::int32_t>(g);
}

Json DeviceParameter::ToJson(JsonNaming naming) const {
    Json json = Json::object();
    json[JsonName("Name", naming)] = Nullable(Name);
    json[JsonName("Group", naming)] = Nullable(Group);
    json[JsonName("OrderName", naming)] = OrderName;
    json[JsonName("OrderGroup", naming)] = OrderGroup;
    json[JsonName("ValueType", naming)] = Nullable(ValueType);
    // A null Tags is written as null here, whereas DeviceAction drops the key.
    json[JsonName("Tags", naming)] = Nullable(Tags);
    json[JsonName("Permission", naming)] = Nullable(Permission);
    return json;
}

Json SingleDeviceParameter::ToJson(JsonNaming naming) const {
    // The qualified call bypasses virtual dispatch; an unqualified one would call this override
    // again without end.
    Json json = DeviceParameter::ToJson(naming);
    json[JsonName("Value", naming)] = Nullable(Value);
    json[JsonName("Units", naming)] = Nullable(Units);
    return json;
}

Json DeviceParameterMultiValue::ToJson(JsonNaming naming) const {
    Json json = DeviceParameter::ToJson(naming);
    // An empty map gives {}, an absent one null.
    json[JsonName("Value", naming)] = Value ? Json(*Value) : Json(nullptr);
    return json;
}

Json KavloAlarm::ToJson(JsonNaming naming) const {
    Json json = Json::object();
    json[JsonName("Enabled", naming)] = Enabled;
    json[JsonName("Duration", naming)] = Nullable(Duration);
    json[JsonName("HighLimit", naming)] = Nullable(HighLimit);
    json[JsonName("LowLimit", naming)] = Nullable(LowLimit);
    json[JsonName("Unit", naming)] = Nullable(Unit);
    json[JsonName("Decimals", naming)] = Nullable(Decimals);
    return json;
}

Json KavloAlarmDeviceParameter::ToJson(JsonNaming naming) const {
    Json json = DeviceParameter::ToJson(naming);
    // An absent alarm gives null, not an object of nulls.
    json[JsonName("Value", naming)] = Value ? Value->ToJson(naming) : Json(nullptr);
    return json;
}

}  // namespace Varnok::Ostrel::Model
