/*
 * Declares the endpoint message kinds as BaseMessage subclasses with public data, a Kind text, a
 * default constructor and one that reads JSON. Kinds with members of their own override the
 * protected WriteMembers, which adds those members to the object it is given. The member type sets
 * the JSON rules: an optional that is none is left out, while a plain number, flag or date is
 * always written and, save for the value of EndpointExceptionEnd, refuses null. Timeslots,
 * EndpointConfiguration and ChannelMagneticConfiguration are building blocks of messages, not
 * messages themselves.
 */
#pragma once
// An endpoint's life in the back end: created, configured, migrated, its
// firmware, its magnetic sensor configuration, and its exceptions.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devicedata/messages/BaseMessage.hpp"
#include "devicedata/messages/ReadMessages.hpp"

namespace Varnok::Devices::Messages {

// Has no members of its own and so no WriteMembers override; reading and writing are left to the
// base.
class EndpointCreate : public BaseMessage {
public:
    static constexpr std::string_view Kind = "endpoint_create";
    EndpointCreate();
    explicit EndpointCreate(const Json& json);
};

// The names Read and Write matter: Detail::ReadMember calls a static Read where the type has one,
// and Detail::Value uses Write to build the nested object. Renaming either breaks the conversion
// of the timeslots member.
struct Timeslots {
    std::vector<std::int32_t> weekday;
    std::vector<std::int32_t> weekend;
    Timeslots() = default;
    // Absent: both lists empty. Present: an object with both arrays, else a conversion or
    // missing-argument ("source") error.
    static Timeslots Read(const Json* token);
    void Write(Json& out) const;
};

// The members both configuration kinds share, in their order.
struct EndpointConfiguration {
    // None and 0 are different here: none, which also stands for a JSON null, is left out of the
    // output, while 0 is written.
    std::optional<std::int32_t> aggregation_seconds;
    std::optional<std::int32_t> communication_seconds;
    std::optional<std::int32_t> timeslot;
    // None in a default-built message until set, but filled after reading JSON. A configuration
    // read without time slots is therefore written back with {"weekday":[],"weekend":[]}.
    std::optional<Timeslots> timeslots;
    std::optional<std::int32_t> retry_seconds;
    Text firmware_version;
    Text hardware_version;
    Text cell_type;
    Text cell_carrier;
    Text cell_imei;
    Text cell_iccid;
    Text product_code;
    Text status;
    Text modem_model;
    Text modem_firmware;
    Text connector_type;
};

// EndpointConfiguration has no virtual destructor, so a message must not be deleted through a
// pointer to that base; own it as its own class or, as the batch does, through
// shared_ptr<BaseMessage>.
class EndpointConfigCreate : public BaseMessage, public EndpointConfiguration {
public:
    static constexpr std::string_view Kind = "endpoint_config_create";
    std::optional<DateTime> start_date;
    Text input_config;
    Text communication_security;
    Text wired_interface;
    bool second_carrier = false;
    bool is_activation = false;
    EndpointConfigCreate();
    explicit EndpointConfigCreate(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

// Shares the configuration members with EndpointConfigCreate but has no start_date, input_config
// or flags; its tables do not read them if the JSON carries them.
class EndpointConfigUpdate : public BaseMessage, public EndpointConfiguration {
public:
    static constexpr std::string_view Kind = "endpoint_config_update";
    Text communication_security;
    Text wired_interface;
    EndpointConfigUpdate();
    explicit EndpointConfigUpdate(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

class EndpointConfigArchive : public BaseMessage {
public:
    static constexpr std::string_view Kind = "endpoint_config_archive";
    // None does not prove that the JSON had no end date: text that is no date is also read as
    // none.
    std::optional<DateTime> end_date;
    EndpointConfigArchive();
    explicit EndpointConfigArchive(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

class EndpointMigrationMessage : public BaseMessage {
public:
    static constexpr std::string_view Kind = "endpoint_migration_message";
    std::optional<std::int32_t> endpoint_type_id;
    // Separate from the member of the same name in EndpointConfiguration, which this class does
    // not inherit, so a change there does not reach it.
    std::optional<std::int32_t> communication_seconds;
    EndpointMigrationMessage();
    explicit EndpointMigrationMessage(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

class EndpointFirmwareVersion : public BaseMessage {
public:
    static constexpr std::string_view Kind = "endpoint_firmware_version";
    Text version;
    Text who;
    EndpointFirmwareVersion();
    explicit EndpointFirmwareVersion(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

// Has no entry in the kind table: inside a batch read from JSON it is a plain message.
class FirmwareUpdated : public BaseMessage {
public:
    static constexpr std::string_view Kind = "firmware_updated";
    Text previousVersion;
    Text newVersion;
    Text who;
    FirmwareUpdated();
    explicit FirmwareUpdated(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

// One element of EndpointMagneticConfiguration::channels. It has no Kind and cannot stand in a
// batch by itself.
struct ChannelMagneticConfiguration {
    // Unsigned, unlike the fields below, so it holds values up to 4294967295, where they end at
    // 2147483647.
    std::uint32_t current_time = 0;
    std::int32_t sensor_history_count = 0;
    std::int32_t historical_high = 0;
    std::int32_t historical_low = 0;
    std::int32_t current_high = 0;
    std::int32_t current_low = 0;
    std::int32_t current_trigger = 0;
    std::int32_t current_valid = 0;
    std::int32_t current_hysteresis = 0;
    ChannelMagneticConfiguration() = default;
    // Detail::Records builds the list elements with this constructor. Adding one that takes (const
    // Json&, bool) would make it choose that one instead.
    explicit ChannelMagneticConfiguration(const Json& json);
    void Write(Json& out) const;
};

class EndpointMagneticConfiguration : public BaseMessage {
public:
    static constexpr std::string_view Kind = "endpoint_magnetic_configuration";
    std::int32_t input_configuration = 0;
    std::int32_t v_factor_param = 0;
    std::int32_t min_v_factor_param = 0;
    std::int32_t min_v_param = 0;
    std::int32_t h_factor_param = 0;
    std::int32_t min_h_factor_param = 0;
    std::int32_t min_h_param = 0;
    // None and an empty list are not the same: none is left out on writing, and JSON without the
    // member cannot be read back into this class.
    std::optional<std::vector<ChannelMagneticConfiguration>> channels;
    EndpointMagneticConfiguration();
    explicit EndpointMagneticConfiguration(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

// "name" is one read status flag's name and "value" its number.
class EndpointExceptionBegin : public BaseMessage {
public:
    static constexpr std::string_view Kind = "endpoint_exception_begin";
    DateTime date;
    Text name;
    std::int32_t value = 0;
    EndpointExceptionBegin();
    explicit EndpointExceptionBegin(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

class EndpointExceptionEnd : public BaseMessage {
public:
    static constexpr std::string_view Kind = "endpoint_exception_end";
    // Optional, so an exception end without a known start can be told apart; date below has no
    // such state.
    std::optional<DateTime> start_date;
    DateTime date;
    Text name;
    // Read as 0 when absent or null.
    std::int32_t value = 0;
    EndpointExceptionEnd();
    explicit EndpointExceptionEnd(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

// "status" is the flag names joined by "|", "value" all flags set.
class EndpointExceptionLatest : public BaseMessage {
public:
    static constexpr std::string_view Kind = "endpoint_exception_latest";
    DateTime date;
    Text status;
    std::int32_t value = 0;
    EndpointExceptionLatest();
    explicit EndpointExceptionLatest(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

// Both dates are plain, unlike start_date in EndpointExceptionEnd: after reading, a missing date
// looks the same as a default DateTime. Nothing here checks that the start comes before the end.
class EndpointExceptionTransition : public BaseMessage {
public:
    static constexpr std::string_view Kind = "endpoint_exception_transition";
    DateTime start_date;
    DateTime end_date;
    Text name;
    std::int32_t value = 0;
    EndpointExceptionTransition();
    explicit EndpointExceptionTransition(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

}  // namespace Varnok::Devices::Messages
