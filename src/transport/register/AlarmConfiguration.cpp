/*
 * Converts the alarm record between its 12-byte block, its fields and JSON. The constructor and
 * WriteTo walk the same fields in the same order, so what one writes the other reads back.
 */
#include "transport/register/AlarmConfiguration.hpp"

#include <nlohmann/json.hpp>

namespace Varnok::Communication::LCDRegister::Model {

// The order is the block's layout: four two-byte values, then four single bytes, 4 * 2 + 4 = 12 =
// Size. Byte order is left to the stream passed in.
AlarmConfiguration::AlarmConfiguration(IO::StreamBase& stream) {
    ReverseFlowThreshold = stream.ReadUInt16();
    LeakThreshold = stream.ReadUInt16();
    NoUsageThreshold = stream.ReadUInt16();
    NoUsageTime = stream.ReadUInt16();
    TemperatureControl = stream.ReadByte();
    LowTemperatureSetPoint = stream.ReadByte();
    HighTemperatureSetPoint = stream.ReadByte();
    Alarms = stream.ReadByte();
}

// Has to mirror the constructor; a field moved in only one of them shifts every later value.
void AlarmConfiguration::WriteTo(IO::StreamBase& stream) const {
    stream.WriteUInt16(ReverseFlowThreshold);
    stream.WriteUInt16(LeakThreshold);
    stream.WriteUInt16(NoUsageThreshold);
    stream.WriteUInt16(NoUsageTime);
    stream.WriteByte(TemperatureControl);
    stream.WriteByte(LowTemperatureSetPoint);
    stream.WriteByte(HighTemperatureSetPoint);
    stream.WriteByte(Alarms);
}

nlohmann::ordered_json AlarmConfiguration::ToJson() const {
    // The ordered type keeps keys as inserted.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["ReverseFlowThreshold"] = ReverseFlowThreshold;
    json["LeakThreshold"] = LeakThreshold;
    json["NoUsageThreshold"] = NoUsageThreshold;
    json["NoUsageTime"] = NoUsageTime;
    json["TemperatureControl"] = TemperatureControl;
    json["LowTemperatureSetPoint"] = LowTemperatureSetPoint;
    json["HighTemperatureSetPoint"] = HighTemperatureSetPoint;
    json["Alarms"] = Alarms;
    return json;
}

}  // namespace Varnok::Communication::LCDRegister::Model
