/*
 * Declares the messages as plain data with JSON in and out: a default constructor passes the
 * class's Kind to BaseMessage, a JSON constructor fills the members, and the protected
 * WriteMembers override adds them to the output. RadioReceiver and DeviceCommandParameter are list
 * elements, not messages, so they have a public Write and no Kind. The Text alias for an optional
 * string comes from ReadMessages.hpp.
 */
#pragma once
// The collection network and the devices beside the reads: gateways, valves,
// encoders, the reception of a message, failed commands, and device details.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/EnumNames.hpp"
#include "devicedata/identity/Device.hpp"
#include "devicedata/messages/BaseMessage.hpp"
#include "devicedata/messages/ReadMessages.hpp"

namespace Varnok::Devices::Messages {

// The numbers are given one by one, so a new name does not shift the others.
// GatewayConnected::backhaulType is text and does not use this type.
VARNOK_ENUM(BackhaulType, std::int32_t, Lan = 0, Gprs = 1, Cdma = 2, Wifi = 3);

struct RadioReceiver {
    Text identifier;
    Text mac;
    Text hardwareVersion;
    Text firmwareVersion;
    Text frequency;
    Text connectionType;
    Text productCode;
    Text techType;
    RadioReceiver() = default;
    RadioReceiver(const Json& json, bool ignoreCase);
    void Write(Json& out) const;
};

class GatewayConnected : public BaseMessage {
public:
    static constexpr std::string_view Kind = "gateway_connected";
    Text version;
    Text remotePort;
    Text backhaulType;
    Text note;
    std::optional<std::uint32_t> uptime;
    Text osVersion;
    // Read by member names without regard to case; none when absent.
    std::optional<std::vector<RadioReceiver>> radioReceivers;
    GatewayConnected();
    explicit GatewayConnected(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

class GatewayConnecting : public BaseMessage {
public:
    static constexpr std::string_view Kind = "gateway_connecting";
    Text note;
    GatewayConnecting();
    explicit GatewayConnecting(const Json& json);

protected:
    // Lets a derived class pass its own kind down. The public default constructor names
    // GatewayConnecting::Kind, and a Kind declared in a derived class does not change that,
    // because static members are not virtual.
    explicit GatewayConnecting(std::string_view kind) : BaseMessage(kind) {}
    void WriteMembers(Json& out) const override;
};

// Has the same single member as GatewayConnecting and inherits its reading and writing; the kind
// sets it apart. It also converts to a GatewayConnecting reference, so code that tests for types
// has to look for this class first.
class GatewayDisconnected : public GatewayConnecting {
public:
    static constexpr std::string_view Kind = "gateway_disconnected";
    GatewayDisconnected() : GatewayConnecting(Kind) {}
    explicit GatewayDisconnected(const Json& json) : GatewayConnecting(json) {}
};

// Holds what ValveUpdate and ValveMovement have in common. Both constructors are protected, so a
// ValveMessage is made as part of a derived class, which supplies the kind.
class ValveMessage : public BaseMessage {
public:
    Text serial_number;
    Text version;
    // The numbers from here to maintenance_interval are not optional: a default-built message has
    // 0, which cannot be told from a real 0.
    std::int32_t position = 0;
    std::int32_t battery_usage = 0;
    std::int32_t stroke_count = 0;
    std::int32_t status = 0;
    std::int32_t maintenance_interval = 0;
    std::optional<DateTime> movement_time;
    // Optional here, so none stays distinct from false, unlike the plain bool in
    // ValveUnexpectedFlow.
    std::optional<bool> unexpected_flow_detected;

protected:
    explicit ValveMessage(std::string_view type) : BaseMessage(type) {}
    explicit ValveMessage(const Json& json);
    void WriteMembers(Json& out) const override;
};

class ValveUpdate : public ValveMessage {
public:
    static constexpr std::string_view Kind = "valve_update";
    ValveUpdate() : ValveMessage(Kind) {}
    explicit ValveUpdate(const Json& json) : ValveMessage(json) {}
};

class ValveMovement : public ValveMessage {
public:
    static constexpr std::string_view Kind = "valve_movement";
    ValveMovement() : ValveMessage(Kind) {}
    explicit ValveMovement(const Json& json) : ValveMessage(json) {}
};

// Carries a serial number but does not derive from ValveMessage, so code that handles a
// ValveMessage does not see removals.
class ValveRemoval : public BaseMessage {
public:
    static constexpr std::string_view Kind = "valve_removal";
    Text serial_number;
    ValveRemoval();
    explicit ValveRemoval(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

class ValveUnexpectedFlow : public BaseMessage {
public:
    static constexpr std::string_view Kind = "valve_unexpected_flow";
    // Absent or null reads as false.
    bool unexpected_flow_detected = false;
    ValveUnexpectedFlow();
    explicit ValveUnexpectedFlow(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

class EncoderChanged : public BaseMessage {
public:
    static constexpr std::string_view Kind = "encoder_changed";
    Text serial_number;
    // Held as text, so leading zeros survive: "00420" stays as it is, where a number would become
    // 420.
    Text reading;
    DateTime date;
    std::optional<std::int32_t> dials;
    Text meter_type;
    Text meter_model;
    std::optional<double> meter_size;
    Text meter_units;
    std::optional<double> meter_resolution;
    std::optional<std::int32_t> generation;
    Text previous_serial_number;
    Text previous_meter_type;
    EncoderChanged();
    explicit EncoderChanged(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

class DeviceMessageReceived : public BaseMessage {
public:
    static constexpr std::string_view Kind = "device_message_received";
    Text received_through;
    std::optional<DateTime> received_on;
    std::optional<std::int32_t> signal_strength;
    std::optional<std::int32_t> signal_power;
    std::optional<double> signal_quality;
    std::optional<double> battery_level;
    std::optional<double> temperature;
    Text cell_type;
    std::optional<std::int32_t> channel;
    Text network_operator;
    DeviceMessageReceived();
    explicit DeviceMessageReceived(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

struct DeviceCommandParameter {
    Text key;
    Text value;
    DeviceCommandParameter() = default;
    explicit DeviceCommandParameter(const Json& json);
    void Write(Json& out) const;
};

class DeviceCommandFailed : public BaseMessage {
public:
    static constexpr std::string_view Kind = "device_command_failed";
    DateTime issued_on;
    // None after the default constructor, so code that builds this message has to create the
    // vector before adding parameters.
    std::optional<std::vector<DeviceCommandParameter>> parameters;
    DeviceCommandFailed();
    explicit DeviceCommandFailed(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

// A free-form detail map about a device; not a message.
struct DeviceDetailMessage {
    Model::Device Device;
    std::int32_t Priority = 0;
    DateTime TimeStamp;
    // Starts as an empty object, so "d" is {} and not null when nothing was added.
    Json Details = Json::object();

    DeviceDetailMessage() = default;
    DeviceDetailMessage(Model::Device device, std::int32_t priority, DateTime timeStamp, Json details)
        : Device(std::move(device)), Priority(priority), TimeStamp(timeStamp), Details(std::move(details)) {}
    // "dev", "Priority", "rt", "d".
    Json ToJson() const;
};

}  // namespace Varnok::Devices::Messages
