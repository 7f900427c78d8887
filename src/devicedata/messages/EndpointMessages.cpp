/*
 * Converts endpoint messages to and from JSON, with a constexpr field table for each record except
 * EndpointCreate and Timeslots. A JSON constructor first hands the object to BaseMessage, then
 * ReadFields walks the table in order; WriteMembers walks the same table, so both directions share
 * their names. The two configuration kinds run ConfigurationFields before their own table.
 * Timeslots reads and writes its two lists by hand. A value that cannot be converted throws out of
 * the constructor, so no half-read message is ever returned.
 */
#include "devicedata/messages/EndpointMessages.hpp"

#include <tuple>

namespace Varnok::Devices::Messages {
namespace {

using C = EndpointConfiguration;
// Each row ties a JSON name to a member; a member without a row is neither read nor written. Row
// order is also output order, because Json is an ordered_json and keeps insertion order.
constexpr auto ConfigurationFields =
    Fields(F("aggregation_seconds", &C::aggregation_seconds), F("communication_seconds", &C::communication_seconds),
           F("timeslot", &C::timeslot), F("timeslots", &C::timeslots), F("retry_seconds", &C::retry_seconds),
           F("firmware_version", &C::firmware_version), F("hardware_version", &C::hardware_version),
           F("cell_type", &C::cell_type), F("cell_carrier", &C::cell_carrier), F("cell_imei", &C::cell_imei),
           F("cell_iccid", &C::cell_iccid), F("product_code", &C::product_code), F("status", &C::status),
           F("modem_model", &C::modem_model), F("modem_firmware", &C::modem_firmware),
           F("connector_type", &C::connector_type));
using CC = EndpointConfigCreate;
// The two flags are plain bools: absent gives false, null throws InvalidCastException, and false
// is still written. The optional start_date is none when absent or null, but text that is no date
// throws FormatException.
constexpr auto ConfigCreateFields =
    Fields(F("start_date", &CC::start_date), F("input_config", &CC::input_config),
           F("communication_security", &CC::communication_security), F("wired_interface", &CC::wired_interface),
           F("second_carrier", &CC::second_carrier), F("is_activation", &CC::is_activation));
using CU = EndpointConfigUpdate;
constexpr auto ConfigUpdateFields =
    Fields(F("communication_security", &CU::communication_security), F("wired_interface", &CU::wired_interface));
// With "end_date": "soon" the message is still built and end_date is none, where the plain reading
// of start_date in ConfigCreateFields would throw.
constexpr auto ConfigArchiveFields = Fields(F("end_date", &EndpointConfigArchive::end_date, FieldRead::DateText));
constexpr auto MigrationFields = Fields(F("endpoint_type_id", &EndpointMigrationMessage::endpoint_type_id),
                                        F("communication_seconds", &EndpointMigrationMessage::communication_seconds));
constexpr auto FirmwareVersionFields =
    Fields(F("version", &EndpointFirmwareVersion::version), F("who", &EndpointFirmwareVersion::who));
// Names are matched with exact case, so a JSON member "previousversion" counts as absent.
constexpr auto FirmwareUpdatedFields =
    Fields(F("previousVersion", &FirmwareUpdated::previousVersion), F("newVersion", &FirmwareUpdated::newVersion),
           F("who", &FirmwareUpdated::who));
using CM = ChannelMagneticConfiguration;
// An absent number reads as 0, but a null one throws and so fails the whole magnetic message that
// holds the channel.
constexpr auto ChannelFields =
    Fields(F("current_time", &CM::current_time), F("sensor_history_count", &CM::sensor_history_count),
           F("historical_high", &CM::historical_high), F("historical_low", &CM::historical_low),
           F("current_high", &CM::current_high), F("current_low", &CM::current_low),
           F("current_trigger", &CM::current_trigger), F("current_valid", &CM::current_valid),
           F("current_hysteresis", &CM::current_hysteresis));
using M = EndpointMagneticConfiguration;
// The channels row is a plain list, so the member must be there: absent throws
// ArgumentNullException, null throws InvalidCastException. Array elements that are not objects are
// skipped, so [{}, 5] gives one channel with zeros in its fields.
constexpr auto MagneticFields =
    Fields(F("input_configuration", &M::input_configuration), F("v_factor_param", &M::v_factor_param),
           F("min_v_factor_param", &M::min_v_factor_param), F("min_v_param", &M::min_v_param),
           F("h_factor_param", &M::h_factor_param), F("min_h_factor_param", &M::min_h_factor_param),
           F("min_h_param", &M::min_h_param), F("channels", &M::channels));
// As date is not optional, an absent one becomes a default DateTime without an error, while null
// throws.
constexpr auto BeginFields = Fields(F("date", &EndpointExceptionBegin::date), F("name", &EndpointExceptionBegin::name),
                                    F("value", &EndpointExceptionBegin::value));
// ZeroWhenNone matters for null only: "value": null gives 0 here but throws in the begin, latest
// and transition tables. An absent value gives 0 in all four.
constexpr auto EndFields =
    Fields(F("start_date", &EndpointExceptionEnd::start_date), F("date", &EndpointExceptionEnd::date),
           F("name", &EndpointExceptionEnd::name), F("value", &EndpointExceptionEnd::value, FieldRead::ZeroWhenNone));
constexpr auto LatestFields =
    Fields(F("date", &EndpointExceptionLatest::date), F("status", &EndpointExceptionLatest::status),
           F("value", &EndpointExceptionLatest::value));
constexpr auto TransitionFields = Fields(
    F("start_date", &EndpointExceptionTransition::start_date), F("end_date", &EndpointExceptionTransition::end_date),
    F("name", &EndpointExceptionTransition::name), F("value", &EndpointExceptionTransition::value));

// The JSON constructors always create the time slots.
void ReadConfiguration(EndpointConfiguration& configuration, const Json& json) {
    // Fields read before a failing one are already set, which does no harm as long as the callers
    // are constructors: the exception discards the object.
    ReadFields(configuration, json, ConfigurationFields);
    if (!configuration.timeslots) configuration.timeslots.emplace();
}

}  // namespace

EndpointCreate::EndpointCreate() : BaseMessage(Kind) {}
// Like the other JSON constructors here, this one does not compare the object's kind with Kind;
// choosing the class that fits is up to the caller.
EndpointCreate::EndpointCreate(const Json& json) : BaseMessage(json) {}

// For example {"weekday": [8, true], "weekend": []} gives weekday 8 and 1, since Int32 takes true
// as 1, and an empty weekend.
Timeslots Timeslots::Read(const Json* token) {
    Timeslots slots;
    // Only a missing member ends here. A JSON null arrives as a valid pointer to a null value and
    // fails in RequireObject.
    if (!token) return slots;
    RequireObject(*token);
    const auto list = [](const Json* member) {
        std::vector<std::int32_t> values;
        for (const auto& item : JsonRead::List(member)) {
            // Without this check a null item would still fail, in Int32, but with a message that
            // does not name the member.
            if (item.is_null()) JsonRead::NullRequired("timeslots");
            // The dereference is valid because Int32 returns none only for a null pointer; a value
            // it cannot convert throws instead.
            values.push_back(*JsonRead::Int32(&item));
        }
        return values;
    };
    // Once the object is there, both lists are required: {} throws in List instead of giving empty
    // lists.
    slots.weekday = list(JsonRead::Member(*token, "weekday"));
    slots.weekend = list(JsonRead::Member(*token, "weekend"));
    return slots;
}

// Empty lists are written as [] and not left out, because Read refuses an object that lacks either
// of them.
void Timeslots::Write(Json& out) const {
    out["weekday"] = weekday;
    out["weekend"] = weekend;
}

EndpointConfigCreate::EndpointConfigCreate() : BaseMessage(Kind) {}
EndpointConfigCreate::EndpointConfigCreate(const Json& json) : BaseMessage(json) {
    ReadConfiguration(*this, json);
    ReadFields(*this, json, ConfigCreateFields);
}
// Shared members go out ahead of the kind's own, so aggregation_seconds, when set, comes before
// start_date. Swapping the two calls would reorder the JSON.
void EndpointConfigCreate::WriteMembers(Json& out) const {
    WriteFields(static_cast<const EndpointConfiguration&>(*this), out, ConfigurationFields);
    WriteFields(*this, out, ConfigCreateFields);
}

EndpointConfigUpdate::EndpointConfigUpdate() : BaseMessage(Kind) {}
EndpointConfigUpdate::EndpointConfigUpdate(const Json& json) : BaseMessage(json) {
    ReadConfiguration(*this, json);
    ReadFields(*this, json, ConfigUpdateFields);
}
void EndpointConfigUpdate::WriteMembers(Json& out) const {
    WriteFields(static_cast<const EndpointConfiguration&>(*this), out, ConfigurationFields);
    WriteFields(*this, out, ConfigUpdateFields);
}

EndpointConfigArchive::EndpointConfigArchive() : BaseMessage(Kind) {}
EndpointConfigArchive::EndpointConfigArchive(const Json& json) : BaseMessage(json) {
    ReadFields(*this, json, ConfigArchiveFields);
}
void EndpointConfigArchive::WriteMembers(Json& out) const { WriteFields(*this, out, ConfigArchiveFields); }

EndpointMigrationMessage::EndpointMigrationMessage() : BaseMessage(Kind) {}
EndpointMigrationMessage::EndpointMigrationMessage(const Json& json) : BaseMessage(json) {
    ReadFields(*this, json, MigrationFields);
}
void EndpointMigrationMessage::WriteMembers(Json& out) const { WriteFields(*this, out, MigrationFields); }

EndpointFirmwareVersion::EndpointFirmwareVersion() : BaseMessage(Kind) {}
EndpointFirmwareVersion::EndpointFirmwareVersion(const Json& json) : BaseMessage(json) {
    ReadFields(*this, json, FirmwareVersionFields);
}
void EndpointFirmwareVersion::WriteMembers(Json& out) const { WriteFields(*this, out, FirmwareVersionFields); }

FirmwareUpdated::FirmwareUpdated() : BaseMessage(Kind) {}
FirmwareUpdated::FirmwareUpdated(const Json& json) : BaseMessage(json) {
    ReadFields(*this, json, FirmwareUpdatedFields);
}
void FirmwareUpdated::WriteMembers(Json& out) const { WriteFields(*this, out, FirmwareUpdatedFields); }

// Detail::Records calls this for object elements only, so no RequireObject check is made here.
ChannelMagneticConfiguration::ChannelMagneticConfiguration(const Json& json) { ReadFields(*this, json, ChannelFields); }
void ChannelMagneticConfiguration::Write(Json& out) const { WriteFields(*this, out, ChannelFields); }

EndpointMagneticConfiguration::EndpointMagneticConfiguration() : BaseMessage(Kind) {}
EndpointMagneticConfiguration::EndpointMagneticConfiguration(const Json& json) : BaseMessage(json) {
    ReadFields(*this, json, MagneticFields);
}
// Without channels set, the output has no "channels" member and the JSON constructor above would
// reject it; an empty list is written as [] and reads back.
void EndpointMagneticConfiguration::WriteMembers(Json& out) const { WriteFields(*this, out, MagneticFields); }

EndpointExceptionBegin::EndpointExceptionBegin() : BaseMessage(Kind) {}
EndpointExceptionBegin::EndpointExceptionBegin(const Json& json) : BaseMessage(json) {
    ReadFields(*this, json, BeginFields);
}
void EndpointExceptionBegin::WriteMembers(Json& out) const { WriteFields(*this, out, BeginFields); }

EndpointExceptionEnd::EndpointExceptionEnd() : BaseMessage(Kind) {}
EndpointExceptionEnd::EndpointExceptionEnd(const Json& json) : BaseMessage(json) { ReadFields(*this, json, EndFields); }
void EndpointExceptionEnd::WriteMembers(Json& out) const { WriteFields(*this, out, EndFields); }

EndpointExceptionLatest::EndpointExceptionLatest() : BaseMessage(Kind) {}
EndpointExceptionLatest::EndpointExceptionLatest(const Json& json) : BaseMessage(json) {
    ReadFields(*this, json, LatestFields);
}
void EndpointExceptionLatest::WriteMembers(Json& out) const { WriteFields(*this, out, LatestFields); }

EndpointExceptionTransition::EndpointExceptionTransition() : BaseMessage(Kind) {}
EndpointExceptionTransition::EndpointExceptionTransition(const Json& json) : BaseMessage(json) {
    ReadFields(*this, json, TransitionFields);
}
// Both dates and the value are written even if they were never set, since only members that are
// none are left out.
void EndpointExceptionTransition::WriteMembers(Json& out) const { WriteFields(*this, out, TransitionFields); }

}  // namespace Varnok::Devices::Messages
