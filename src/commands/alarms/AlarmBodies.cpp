/*
 * Lists and clears active alarms over a packet session, for a meter that keeps a list of alarms
 * and for an endpoint that keeps one status word. Listing and clearing share the same read helper
 * per device, so an unsupported device or an empty list fails alike in both. A clear reads the
 * device again, compares it with the request and throws a mismatch before anything is written.
 * Both clears end in SendClear, which turns failures and response codes into coded errors.
 */
#include "commands/alarms/AlarmBodies.hpp"

#include <algorithm>
#include <bit>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/base/IrCommand.hpp"
#include "commands/wakeup/ISuspendedCommunicationsExtensions.hpp"
#include "core/Exceptions.hpp"
#include "core/text/JsonText.hpp"
#include "domain/extensions/EnumExtensions.hpp"
#include "errors/CodedErrors.hpp"
#include "platform/model/SecurityLockModels.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "programming/AlarmDriverModels.hpp"
#include "programming/DeviceStatusModels.hpp"
#include "programming/FirmwareModel.hpp"
#include "programming/MeterModeModel.hpp"
#include "programming/ProgrammingJsonParseException.hpp"
#include "viewmodel/view/Actions.hpp"

namespace Varnok::Ostrel::Commands::Alarms {

namespace {

using Domain::Communication::ForwardErrorException;
using Domain::Model::Pelagon::FirmwareModel;
using Domain::Model::Pelagon::ProgrammingJsonParseException;
using Domain::Model::Pelagon::Data::AlarmDriverStatusModel;
using Domain::Model::Pelagon::Data::DeviceStatusModel;
using Domain::Model::Pelagon::Data::MeterModeModel;
using Ostrel::Model::CodedErrors;
using Pelagon::PelagonExtendedKey;
using Pelagon::Model::SecurityLockedKeysModel;

constexpr uint16_t NotSupported = 0xFF00;

// Returned, not thrown, so that the throw stands visibly at each check. It tells that the device
// read now does not hold what the request lists, as when another device is under the head.
ForwardErrorException Mismatch() {
    return ForwardErrorException(
        CodedErrors::PossibleMovedIRCable("Clear Alarms - Alarm Data Mismatch", "Clearing Alarms Failed"));
}

// Value is true for each item, since only active alarms are listed; Enabled is separate and comes
// from the caller.
ViewModel::ProgrammableItem ActiveItem(std::string name, bool enabled) {
    ViewModel::ProgrammableItem item;
    item.Name = std::move(name);
    item.Enabled = enabled;
    auto value = std::make_shared<ViewModel::ProgrammableItemValue<bool>>();
    value->Value = true;
    item.Value = std::move(value);
    return item;
}

// Turns a missing model into an exception, so callers can use the result without a null test.
template <class T>
std::shared_ptr<T> Required(const FirmwareModel& models) {
    auto model = models.Get<T>();
    if (!model) throw InvalidOperationException("A model the command asked for is missing.");
    return model;
}

// The meter's alarms, once the checks that do not depend on the request passed.
std::vector<AlarmDriverStatusModel::Alarm> ReadKavloActiveAlarms(Pelagon::IPacketSession& session) {
    FirmwareModel models;
    models.Add<AlarmDriverStatusModel>().Add<SecurityLockedKeysModel>();
    models.Read(session);
    // Checked before the alarms are counted: a locked action is reported as not supported even
    // when nothing is active.
    if (Required<SecurityLockedKeysModel>(models)->IsLocked(PelagonExtendedKey::QuorinActionCommand))
        ThrowActionNotSupported();
    auto active = Required<AlarmDriverStatusModel>(models)->ActiveAlarms();
    // Callers can rely on a list with at least one alarm.
    if (active.empty()) throw ForwardErrorException(CodedErrors::NoActiveAlarmsToClear());
    return active;
}

// The statuses set on the endpoint, once the checks that do not depend on the request passed.
std::shared_ptr<DeviceStatusModel> ReadEndpointStatus(Pelagon::IPacketSession& session) {
    FirmwareModel models;
    models.Add<DeviceStatusModel>().Add<SecurityLockedKeysModel>().Add<MeterModeModel>();
    models.Read(session);
    const auto mode = models.Get<MeterModeModel>();
    // A missing mode model counts as not supported here, instead of failing as a missing model
    // does in Required.
    if (!mode || !mode->IsQxn()) ThrowActionNotSupported();
    auto status = Required<DeviceStatusModel>(models);
    if (!status->HasActiveStatuses()) throw ForwardErrorException(CodedErrors::NoActiveAlarmsToClear());
    return status;
}

// The status intake counts an unknown name as no status at all, which would
// pass the consistency check: a request naming one is refused first.
void CheckStatusNames(const std::string& json) {
    const auto root = Varnok::Text::ParseJson<nlohmann::ordered_json>(json);
    const auto* data = Varnok::Text::JsonMember(root, "Data");
    // A request without a Data array passes here; judging it is left to the status intake that
    // runs next.
    if (data == nullptr || !data->is_array()) return;
    for (const auto& item : *data) {
        const auto found = Varnok::Text::JsonStringMember(item, "Name");
        if (!found) continue;
        const auto& name = *found;
        const auto status = Domain::Extensions::GetValueFromDescription<DeviceStatusModel::Statuses>(name);
        // The name "None" legitimately yields None and passes; a misspelt name yields None as
        // well, but differs from "None" and is refused.
        if (status == DeviceStatusModel::Statuses::None && name != "None")
            throw ProgrammingJsonParseException("Deserializing alarms", item,
                                                std::make_exception_ptr(ArgumentException("Unknown status: " + name)));
    }
}

// Joins the flags with OR: 0x0001 and 0x0004 give 0x0005. No list gives 0.
uint16_t SetStatusWord(const DeviceStatusModel& status) {
    uint16_t word = 0;
    for (const auto flag : status.StatusList().value_or(std::vector<DeviceStatusModel::Statuses>{}))
        word |= static_cast<uint16_t>(flag);
    return word;
}

}  // namespace

ForwardErrorException JsonParsingException(std::exception_ptr failure, std::string reason) {
    return ForwardErrorException(CodedErrors::ProgrammingJsonParsingError(std::move(reason)), std::move(failure));
}

// Rethrows the failure to sort it by type, and keeps it as the cause of the new error. The pointer
// must hold an exception; a type not named here becomes "Unexpected error".
void ThrowParseFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const nlohmann::json::parse_error&) {
        throw JsonParsingException(failure, "Invalid JSON Syntax");
    } catch (const ProgrammingJsonParseException&) {
        throw JsonParsingException(failure, "Error processing JSON");
    } catch (...) {
        throw JsonParsingException(failure, "Unexpected error");
    }
}

// The read throws before the response is touched, so a failed call adds no items. An alarm without
// a name is listed with an empty one.
void GetKavloActiveAlarms(Pelagon::IPacketSession& session, ViewModel::GetProgramDataResponse& response) {
    for (const auto& alarm : ReadKavloActiveAlarms(session))
        response.Data.push_back(ActiveItem(alarm.AlarmName().value_or(""), alarm.Enabled()));
    response.Device = "Kavlo G2";
    response.Actions.push_back(ViewModel::Actions::ClearAlarms());
}

void GetEndpointActiveAlarms(Pelagon::IPacketSession& session, ViewModel::GetProgramDataResponse& response) {
    const auto status = ReadEndpointStatus(session);
    for (const auto& description : status->StatusDescriptions().value_or(std::vector<std::string>{}))
        response.Data.push_back(ActiveItem(description, true));
    response.Device = "Teskar Endpoint";
    response.Actions.push_back(ViewModel::Actions::ClearAlarms());
}

void KavloClearAlarms(Pelagon::IPacketSession& session, const AlarmDriverStatusModel& request, uint32_t code) {
    const auto active = ReadKavloActiveAlarms(session);
    // The count is compared first: two alarms in the request against three active ones is a
    // mismatch, whatever their indexes.
    if (request.Alarms.size() != active.size()) throw Mismatch();
    for (const auto& alarm : request.Alarms) {
        // An alarm without an index matches nothing and is refused, which is why the mask step
        // below can dereference AlarmIndex untested.
        const bool onDevice = alarm.AlarmIndex && std::any_of(active.begin(), active.end(), [&](const auto& a) {
                                  return a.AlarmIndex == alarm.AlarmIndex;
                              });
        if (!onDevice) throw Mismatch();
    }

    Pelagon::PelagonPacketBuilder packet(std::make_shared<Pelagon::CRC32IntegrityStrategy>());
    std::vector<int32_t> masks;
    // Unticked alarms take part in the checks above but get no mask. The shift is done unsigned so
    // that bit 31 is valid: index 5 gives 0x20, and index 31 gives 0x80000000, whose bits the
    // signed cast keeps.
    for (const auto& alarm : request.Alarms)
        if (alarm.State == static_cast<uint8_t>(AlarmDriverStatusModel::States::WaitingToClear))
            masks.push_back(static_cast<int32_t>(uint32_t{1} << (*alarm.AlarmIndex % 32)));
    if (masks.empty()) {
        // Nothing ticked: the device is still asked, with an empty action.
        packet.Parameters.Add(PelagonExtendedKey::QuorinActionCommand);
    } else {
        packet.Parameters.AddSubKey(
            PelagonExtendedKey::QuorinActionCommand.Value(), [&](Pelagon::PelagonSubKeyValueBuilder& s) {
                // Each mask gets its own entry of 8 bytes: the 4-byte code, then the 4-byte mask.
                for (const int32_t mask : masks)
                    s.Add(
                        Pelagon::QuorinActionCommandSubKey::ClearAlarmStatus.Value(),
                        Pelagon::ValueWriter([code, mask](IO::StreamBase& v) { v.WriteUInt32(code).WriteInt32(mask); }),
                        8);
            });
    }
    SendClear(session, packet);
}

void EndpointClearAlarms(Pelagon::IPacketSession& session, const std::string& json) {
    // All parsing comes before the first exchange, so a bad request is refused without touching
    // the device.
    ParseRequest([&] {
        CheckStatusNames(json);
        return 0;
    });
    // The same JSON read twice: keep leaves out the ticked statuses, listed has them all. With
    // 0x0005 listed and 0x0004 ticked, keep is 0x0001, the word written back.
    const auto keep = ParseRequest([&] { return DeviceStatusModel::GetDeviceStatusFromJson(json, true); });
    const auto listed = ParseRequest([&] { return DeviceStatusModel::GetDeviceStatusFromJson(json, false); });
    const auto status = ReadEndpointStatus(session);
    const uint16_t set = SetStatusWord(*status);
    const uint16_t listedWord = listed->StatusRaw.value_or(0);
    // The first test finds a status on the device that the request lacks; the bit counts then find
    // one the request has in excess. Device 0x0005 against listed 0x0007 passes the first test but
    // fails on 2 bits against 3.
    if ((set & ~listedWord) != 0 || std::popcount(set) != std::popcount(listedWord)) throw Mismatch();

    Pelagon::PelagonPacketBuilder packet(std::make_shared<Pelagon::CRC32IntegrityStrategy>());
    // The word written back without the ticked bits clears just those.
    packet.Parameters.Add(Pelagon::PelagonCoreKey::DeviceStatus, keep->StatusRaw.value_or(uint16_t{0}));
    SendClear(session, packet);
}

// The order of the handlers matters: coded errors pass unchanged, a time-out gets its own code,
// and the rest becomes an unknown error. That includes the missing reply, which is thrown inside
// the try for this purpose.
void SendClear(Pelagon::IPacketSession& session, const Pelagon::PelagonPacketBuilder& packet) {
    std::shared_ptr<Pelagon::PelagonPacket> reply;
    try {
        reply = ISuspendedCommunicationsExtensions::ExchangeWithRetry(session, packet);
        if (!reply) throw InvalidOperationException("The device did not answer the clear request.");
    } catch (const ForwardErrorException&) {
        throw;
    } catch (const TimeoutException& e) {
        throw ForwardErrorException(CodedErrors::CommunicationTimeout(e, "ClearAlarms"));
    } catch (const std::exception& e) {
        throw ForwardErrorException(CodedErrors::UnknownError(e, "Read"));
    }
    // Judged outside the try, so the errors thrown here are not wrapped again. 0 is success,
    // 0xFF00 means not supported, and another code is passed on in the error.
    const auto code = static_cast<uint16_t>(reply->ResponseCode);
    if (code == 0) return;
    if (code == NotSupported) ThrowActionNotSupported();
    throw ForwardErrorException(CodedErrors::UnknownFirmwareError(code, "Read"));
}

}  // namespace Varnok::Ostrel::Commands::Alarms
