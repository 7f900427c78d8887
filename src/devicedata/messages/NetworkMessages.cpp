/*
 * Moves gateway, valve, encoder, reception and command messages to and from JSON through constexpr
 * tables that pair a JSON name with a pointer to member. A JSON constructor gives the document to
 * BaseMessage first and then fills its own members with ReadFields; WriteMembers hands the same
 * table to WriteFields, so one entry serves both directions. ValveUnexpectedFlow and
 * DeviceDetailMessage have no table and name their keys in code.
 */
#include "devicedata/messages/NetworkMessages.hpp"

namespace Varnok::Devices::Messages {
namespace {

using RR = RadioReceiver;
// The quoted names are the JSON contract and stand apart from the C++ names: renaming a member
// leaves the JSON as it was, while editing a string changes both what is read and what is written.
constexpr auto RadioReceiverFields =
    Fields(F("identifier", &RR::identifier), F("mac", &RR::mac), F("hardwareVersion", &RR::hardwareVersion),
           F("firmwareVersion", &RR::firmwareVersion), F("frequency", &RR::frequency),
           F("connectionType", &RR::connectionType), F("productCode", &RR::productCode), F("techType", &RR::techType));
using GC = GatewayConnected;
// radioReceivers is the one entry in this table with a read mode, Mapped, because the names inside
// its elements are matched without regard to case.
constexpr auto GatewayConnectedFields =
    Fields(F("version", &GC::version), F("remotePort", &GC::remotePort), F("backhaulType", &GC::backhaulType),
           F("note", &GC::note), F("uptime", &GC::uptime), F("osVersion", &GC::osVersion),
           F("radioReceivers", &GC::radioReceivers, FieldRead::Mapped));
constexpr auto GatewayConnectingFields = Fields(F("note", &GatewayConnecting::note));
using V = ValveMessage;
// Serves ValveUpdate and ValveMovement alike through ValveMessage, so an entry added here takes
// effect in both messages.
constexpr auto ValveFields =
    Fields(F("serial_number", &V::serial_number), F("version", &V::version), F("position", &V::position),
           F("battery_usage", &V::battery_usage), F("stroke_count", &V::stroke_count), F("status", &V::status),
           F("maintenance_interval", &V::maintenance_interval), F("movement_time", &V::movement_time),
           F("unexpected_flow_detected", &V::unexpected_flow_detected));
constexpr auto ValveRemovalFields = Fields(F("serial_number", &ValveRemoval::serial_number));
using EC = EncoderChanged;
constexpr auto EncoderChangedFields = Fields(
    F("serial_number", &EC::serial_number), F("reading", &EC::reading), F("date", &EC::date), F("dials", &EC::dials),
    F("meter_type", &EC::meter_type), F("meter_model", &EC::meter_model), F("meter_size", &EC::meter_size),
    F("meter_units", &EC::meter_units), F("meter_resolution", &EC::meter_resolution), F("generation", &EC::generation),
    F("previous_serial_number", &EC::previous_serial_number), F("previous_meter_type", &EC::previous_meter_type));
using DR = DeviceMessageReceived;
// received_on asks for the DateText read mode, while the date entries of the valve, encoder and
// command tables keep the default one.
constexpr auto ReceivedFields =
    Fields(F("received_through", &DR::received_through), F("received_on", &DR::received_on, FieldRead::DateText),
           F("signal_strength", &DR::signal_strength), F("signal_power", &DR::signal_power),
           F("signal_quality", &DR::signal_quality), F("battery_level", &DR::battery_level),
           F("temperature", &DR::temperature), F("cell_type", &DR::cell_type), F("channel", &DR::channel),
           F("network_operator", &DR::network_operator));
constexpr auto ParameterFields =
    Fields(F("key", &DeviceCommandParameter::key), F("value", &DeviceCommandParameter::value));
constexpr auto CommandFailedFields =
    Fields(F("issued_on", &DeviceCommandFailed::issued_on), F("parameters", &DeviceCommandFailed::parameters));

}  // namespace

// Passes ignoreCase on to the table reader, a choice that the other JSON constructors here do not
// offer.
RadioReceiver::RadioReceiver(const Json& json, bool ignoreCase) {
    ReadFields(*this, json, RadioReceiverFields, ignoreCase);
}
void RadioReceiver::Write(Json& out) const { WriteFields(*this, out, RadioReceiverFields); }

// Starts with an empty list, whereas the JSON constructor starts from none, so a message built in
// code and one read without receivers differ in this member.
GatewayConnected::GatewayConnected() : BaseMessage(Kind), radioReceivers(std::vector<RadioReceiver>{}) {}
GatewayConnected::GatewayConnected(const Json& json) : BaseMessage(json) {
    ReadFields(*this, json, GatewayConnectedFields);
}
void GatewayConnected::WriteMembers(Json& out) const { WriteFields(*this, out, GatewayConnectedFields); }

GatewayConnecting::GatewayConnecting() : BaseMessage(Kind) {}
GatewayConnecting::GatewayConnecting(const Json& json) : BaseMessage(json) {
    ReadFields(*this, json, GatewayConnectingFields);
}
void GatewayConnecting::WriteMembers(Json& out) const { WriteFields(*this, out, GatewayConnectingFields); }

ValveMessage::ValveMessage(const Json& json) : BaseMessage(json) { ReadFields(*this, json, ValveFields); }
void ValveMessage::WriteMembers(Json& out) const { WriteFields(*this, out, ValveFields); }

ValveRemoval::ValveRemoval() : BaseMessage(Kind) {}
ValveRemoval::ValveRemoval(const Json& json) : BaseMessage(json) { ReadFields(*this, json, ValveRemovalFields); }
void ValveRemoval::WriteMembers(Json& out) const { WriteFields(*this, out, ValveRemovalFields); }

ValveUnexpectedFlow::ValveUnexpectedFlow() : BaseMessage(Kind) {}
ValveUnexpectedFlow::ValveUnexpectedFlow(const Json& json) : BaseMessage(json) {
    // A missing key gives a null pointer and stops at the first test, a JSON null stops at the
    // second, and a value from which Flag gets no result falls back to false. With true under the
    // key, the member becomes true.
    const auto* member = JsonRead::Member(json, "unexpected_flow_detected");
    unexpected_flow_detected = member && !member->is_null() && JsonRead::Flag(member).value_or(false);
}
// Written in both states, so false appears in the JSON too.
void ValveUnexpectedFlow::WriteMembers(Json& out) const { out["unexpected_flow_detected"] = unexpected_flow_detected; }

EncoderChanged::EncoderChanged() : BaseMessage(Kind) {}
EncoderChanged::EncoderChanged(const Json& json) : BaseMessage(json) { ReadFields(*this, json, EncoderChangedFields); }
void EncoderChanged::WriteMembers(Json& out) const { WriteFields(*this, out, EncoderChangedFields); }

DeviceMessageReceived::DeviceMessageReceived() : BaseMessage(Kind) {}
DeviceMessageReceived::DeviceMessageReceived(const Json& json) : BaseMessage(json) {
    ReadFields(*this, json, ReceivedFields);
}
void DeviceMessageReceived::WriteMembers(Json& out) const { WriteFields(*this, out, ReceivedFields); }

DeviceCommandParameter::DeviceCommandParameter(const Json& json) { ReadFields(*this, json, ParameterFields); }
void DeviceCommandParameter::Write(Json& out) const { WriteFields(*this, out, ParameterFields); }

DeviceCommandFailed::DeviceCommandFailed() : BaseMessage(Kind) {}
DeviceCommandFailed::DeviceCommandFailed(const Json& json) : BaseMessage(json) {
    ReadFields(*this, json, CommandFailedFields);
}
void DeviceCommandFailed::WriteMembers(Json& out) const { WriteFields(*this, out, CommandFailedFields); }

Json DeviceDetailMessage::ToJson() const {
    Json device = Json::object();
    // The enums go out as their numbers, so renumbering an enumerator changes the JSON.
    device["Technology"] = static_cast<std::int32_t>(Device.Technology);
    device["Type"] = static_cast<std::int32_t>(Device.Type);
    // Leaves the key out when the value is none; an empty string is still written.
    const auto text = [&](const char* name, const std::optional<std::string>& value) {
        if (value) device[name] = *value;
    };
    text("SerialNumber", Device.SerialNumber);
    text("CustomerIdentifier", Device.CustomerIdentifier);
    text("DeviceSerialNumber", Device.DeviceSerialNumber);
    Json out = Json::object();
    // Moves the device object away, so the calls to text, which writes into it by reference, have
    // to come before this line.
    out["dev"] = std::move(device);
    out["Priority"] = Priority;
    out["rt"] = JsonWrite::Date(TimeStamp);
    out["d"] = Details;
    return out;
}

}  // namespace Varnok::Devices::Messages
