/*
 * Binds the read, flow, interval, sensor and event types to JSON through one constexpr table per
 * type, used by both the JSON constructor and the write method. List messages such as DeviceReads
 * hold vectors whose elements have tables of their own, so an element's format is changed in the
 * element's table, not in the message's. Message classes give the document to BaseMessage before
 * reading their own members.
 */
#include "devicedata/messages/ReadMessages.hpp"

namespace Varnok::Devices::Messages {
namespace {

// Cannot follow the naming of the other tables: Read plus Fields gives ReadFields, the function
// that the constructors call.
constexpr auto ReadFieldsTable =
    Fields(F("date", &Read::date), F("status", &Read::status), F("value", &Read::value), F("type", &Read::type));
constexpr auto DeviceReadsFields = Fields(F("reads", &DeviceReads::reads));
constexpr auto DeviceLatestReadFields = Fields(
    F("date", &DeviceLatestRead::date), F("status", &DeviceLatestRead::status), F("value", &DeviceLatestRead::value));
constexpr auto FlowFields =
    Fields(F("from_date", &Flow::from_date), F("date_read", &Flow::date_read), F("pulse_delta", &Flow::pulse_delta),
           F("start_pulse_count", &Flow::start_pulse_count), F("total_pulse_count", &Flow::total_pulse_count),
           F("estimated", &Flow::estimated), F("type", &Flow::type));
constexpr auto DeviceFlowsFields = Fields(F("flows", &DeviceFlows::flows));
constexpr auto MobileIntervalReadFields =
    Fields(F("date", &MobileIntervalRead::date), F("value", &MobileIntervalRead::value),
           F("consumption", &MobileIntervalRead::consumption), F("exceptions", &MobileIntervalRead::exceptions));
constexpr auto MobileIntervalDataExtractionFields =
    Fields(F("extraction_date", &MobileIntervalDataExtraction::extraction_date),
           F("reads", &MobileIntervalDataExtraction::reads));
constexpr auto SensorValueFields =
    Fields(F("timestamp", &SensorValue::timestamp), F("min", &SensorValue::min), F("max", &SensorValue::max),
           F("average", &SensorValue::average), F("value", &SensorValue::value));
// Never keeps persist out of reading while WriteFields still puts it out, so true does not survive
// a round trip: it is written as true and the record read back has false.
constexpr auto DeviceSensorValuesFields =
    Fields(F("persist", &DeviceSensorValues::persist, FieldRead::Never), F("measuring", &DeviceSensorValues::measuring),
           F("values", &DeviceSensorValues::values));
// stats_value and value are separate members, a number and a text, under separate names.
constexpr auto DeviceEventFields =
    Fields(F("start_date", &DeviceEvent::start_date), F("end_date", &DeviceEvent::end_date),
           F("name", &DeviceEvent::name), F("stats_min", &DeviceEvent::stats_min),
           F("stats_max", &DeviceEvent::stats_max), F("stats_average", &DeviceEvent::stats_average),
           F("stats_value", &DeviceEvent::stats_value), F("value", &DeviceEvent::value));

}  // namespace

Read::Read(const Json& json) { ReadFields(*this, json, ReadFieldsTable); }
void Read::Write(Json& out) const { WriteFields(*this, out, ReadFieldsTable); }

// Starts with an empty list ready for appending; the JSON constructor starts from none instead.
DeviceReads::DeviceReads() : BaseMessage(Kind), reads(std::vector<Read>{}) {}
DeviceReads::DeviceReads(const Json& json) : BaseMessage(json) { ReadFields(*this, json, DeviceReadsFields); }
void DeviceReads::WriteMembers(Json& out) const { WriteFields(*this, out, DeviceReadsFields); }

DeviceLatestRead::DeviceLatestRead() : BaseMessage(Kind) {}
// The base is built first, so an exception from it leaves before these members are read.
DeviceLatestRead::DeviceLatestRead(const Json& json) : BaseMessage(json) {
    ReadFields(*this, json, DeviceLatestReadFields);
}
void DeviceLatestRead::WriteMembers(Json& out) const { WriteFields(*this, out, DeviceLatestReadFields); }

Flow::Flow(const Json& json) { ReadFields(*this, json, FlowFields); }
void Flow::Write(Json& out) const { WriteFields(*this, out, FlowFields); }

// Like DeviceReads, gives code an empty list to append to.
DeviceFlows::DeviceFlows() : BaseMessage(Kind), flows(std::vector<Flow>{}) {}
DeviceFlows::DeviceFlows(const Json& json) : BaseMessage(json) { ReadFields(*this, json, DeviceFlowsFields); }
void DeviceFlows::WriteMembers(Json& out) const { WriteFields(*this, out, DeviceFlowsFields); }

MobileIntervalRead::MobileIntervalRead(const Json& json) { ReadFields(*this, json, MobileIntervalReadFields); }
void MobileIntervalRead::Write(Json& out) const { WriteFields(*this, out, MobileIntervalReadFields); }

// Leaves reads at none, unlike DeviceReads, so code has to assign a vector before appending.
MobileIntervalDataExtraction::MobileIntervalDataExtraction() : BaseMessage(Kind) {}
MobileIntervalDataExtraction::MobileIntervalDataExtraction(const Json& json) : BaseMessage(json) {
    ReadFields(*this, json, MobileIntervalDataExtractionFields);
}
void MobileIntervalDataExtraction::WriteMembers(Json& out) const {
    WriteFields(*this, out, MobileIntervalDataExtractionFields);
}

SensorValue::SensorValue(const Json& json) { ReadFields(*this, json, SensorValueFields); }
void SensorValue::Write(Json& out) const { WriteFields(*this, out, SensorValueFields); }

// values is none until assigned, and dereferencing an empty optional is undefined behaviour.
DeviceSensorValues::DeviceSensorValues() : BaseMessage(Kind) {}
DeviceSensorValues::DeviceSensorValues(const Json& json) : BaseMessage(json) {
    ReadFields(*this, json, DeviceSensorValuesFields);
}
void DeviceSensorValues::WriteMembers(Json& out) const { WriteFields(*this, out, DeviceSensorValuesFields); }

DeviceEvent::DeviceEvent() : BaseMessage(Kind) {}
DeviceEvent::DeviceEvent(const Json& json) : BaseMessage(json) { ReadFields(*this, json, DeviceEventFields); }
void DeviceEvent::WriteMembers(Json& out) const { WriteFields(*this, out, DeviceEventFields); }

}  // namespace Varnok::Devices::Messages
