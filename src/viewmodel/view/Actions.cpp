/*
 * Builds the action records offered beside a device's data. Each factory describes its action as a
 * Row and passes it to Build, which copies the row into a new DeviceAction. Factories with an
 * enabled flag hand it on to Build, where it overrides the row's own value, while those that can
 * leave their action out return null before a row is built. The only state kept between calls is a
 * pair of acknowledgement texts, each formatted once on first use.
 */
#include "viewmodel/view/Actions.hpp"

#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "domain/vocabulary/Vocabularies.hpp"

namespace Varnok::Ostrel::ViewModel {

namespace {

using Model::ActionNameAndOrder;
using Model::GroupAndOrder;
using Text = std::optional<std::string_view>;

// One catalogue entry; Enabled is the constant unless the member takes it as an argument.
struct Row {
    // Designated initializers must follow the declaration order, so moving a field here breaks
    // rows that name it. Name, Group and Method have no default: a row that left one out would
    // still compile and carry a value-initialized one.
    ActionNameAndOrder Name;
    GroupAndOrder Group;
    // A view, like the texts below. The characters must stay alive until Build has copied them,
    // which holds for literals and for the function-local statics further down.
    std::string_view Method;
    bool Enabled = true;
    bool Cancelable = false;
    // Asks Build to put a ReadDevice record into the Action member of the new record.
    bool NestsRead = false;
    // Absent differs from empty, here and in the texts below: an absent text stays null in the
    // record, while an empty one is copied as an empty string.
    Text Permission{};
    Text Title{};
    Text Message{};
    Text Confirmation{};
    Text Acknowledgement{};
    Text ProgressEvent{};
    Text Tags{};
};

// Turns the borrowed view into an owned string and keeps absent as absent, so the record does not
// depend on the row's storage.
std::optional<std::string> Copy(Text text) {
    return text ? std::optional<std::string>(std::string(*text)) : std::nullopt;
}

// An enabled argument wins over the row: Build(row, false) gives a disabled action although
// Enabled defaults to true. Without the argument the row decides, so a row with Enabled = false
// stays disabled. The result is never null.
Actions::ActionPtr Build(const Row& row, std::optional<bool> enabled = std::nullopt) {
    auto action = std::make_shared<Model::DeviceAction>();
    action->SetGroupAndOrder(row.Group);
    action->SetNameAndOrder(row.Name);
    action->Method = std::string(row.Method);
    action->Enabled = enabled.value_or(row.Enabled);
    action->Cancelable = row.Cancelable;
    action->Permission = Copy(row.Permission);
    action->Tags = Copy(row.Tags);
    // ReadDevice calls Build again, but its row leaves NestsRead false, so the recursion ends
    // after one level. Setting the flag on that row would make it endless.
    if (row.NestsRead) action->Action = Actions::ReadDevice();
    if (row.Confirmation) {
        // The button labels are the same for each question, so a confirmation text has to be
        // worded for a yes or no answer.
        action->Confirmation = std::make_shared<Model::UntypedMap>();
        (*action->Confirmation)["Text"] = std::string(*row.Confirmation);
        (*action->Confirmation)["ConfirmButton"] = "Yes";
        (*action->Confirmation)["CancelButton"] = "No";
    }
    // Unlike the confirmation, this map gets a text and no button entries.
    if (row.Acknowledgement) {
        action->Acknowledgement = std::make_shared<Model::UntypedMap>();
        (*action->Acknowledgement)["Text"] = std::string(*row.Acknowledgement);
    }
    action->Title = Copy(row.Title);
    action->Message = Copy(row.Message);
    action->ProgressEvent = Copy(row.ProgressEvent);
    return action;
}

// Adjacent literals are joined without a separator, so each piece but the last has to end in its
// own space.
constexpr std::string_view ZeroTotalizerQuestion =
    "Zeroing the totalizer will cause the Encoder Output and Visual Reading values to go to 0, losing all previous "
    "flow total data.\n\n Are you sure you want to zero out these values?";
constexpr std::string_view StopQuestion =
    "Stopping the endpoint suspends data profiling. All historical interval (profile) data will be cleared when the "
    "endpoint is restarted. Are you sure you want to STOP the endpoint?";
// Feeds only the text below. The record carries no duration, so changing this number alters the
// message and nothing else in the catalogue.
constexpr int HighPowerMinutes = 6;

// Formatted on the first call, ending in "for the next 6 minutes." The string is static because
// the row keeps only a view of it; a reference to a plain local would dangle. Initialization of
// such a static is thread-safe.
const std::string& HighPowerAcknowledgement() {
    static const std::string text =
        fmt::format("Endpoint is now broadcasting at high power for the next {} minutes.", HighPowerMinutes);
    return text;
}

// The device name comes from the shared vocabulary, so the sentence follows a change made there.
// It is static for the same reason as the high-power text.
const std::string& WriteConfigurationAcknowledgement() {
    static const std::string text = fmt::format(
        "The configuration has been successfully written to the {}.  Remember to eject the device before unplugging "
        "the USB cable.",
        DeviceNames::IrCommunicationDevice);
    return text;
}

}  // namespace

// clang-format off
Actions::ActionPtr Actions::ReadDevice() {
    // Build nests this same record, so a change here shows up in each action that sets NestsRead.
    // It carries no permission of its own.
    return Build({.Name = ActionNameAndOrder::DeviceRead, .Group = GroupAndOrder::Actions, .Method = "readDevice",
                  .Title = DialogTitles::Read, .Message = DialogMessages::Read});
}
Actions::ActionPtr Actions::Program() {
    return Build({.Name = ActionNameAndOrder::ProgramDevice, .Group = GroupAndOrder::Actions,
                  .Method = "ProgrammingModule.getProgramData", .Permission = Permissions::OST_KavloG2_ProgramDevice,
                  .Title = DialogTitles::GetProgramData, .Message = DialogMessages::GetProgramData});
}
// Differs from Program in the permission alone; a change to the method or the dialog texts belongs
// in both.
Actions::ActionPtr Actions::EndpointProgram() {
    return Build({.Name = ActionNameAndOrder::ProgramDevice, .Group = GroupAndOrder::Actions,
                  .Method = "ProgrammingModule.getProgramData",
                  .Permission = Permissions::OST_TeskarEndpoint_ProgramDevice, .Title = DialogTitles::GetProgramData,
                  .Message = DialogMessages::GetProgramData});
}
// Shares its name and method with the two DataLogDownload actions but adds a permission, which
// those leave null.
Actions::ActionPtr Actions::ExtractData() {
    return Build({.Name = ActionNameAndOrder::DataLogDownload, .Group = GroupAndOrder::Actions,
                  .Method = "extractData", .Permission = Permissions::OST_KavloG2_ExtractData});
}
// Holds what the two download actions have in common; they differ only in the group passed in.
Actions::ActionPtr Actions::DataLogDownloadBase(GroupAndOrder group) {
    return Build({.Name = ActionNameAndOrder::DataLogDownload, .Group = group, .Method = "extractData"});
}
Actions::ActionPtr Actions::DataLogDownload() { return DataLogDownloadBase(GroupAndOrder::Actions); }
Actions::ActionPtr Actions::EndpointDataLogDownload() { return DataLogDownloadBase(GroupAndOrder::Meter); }
// This action and StorageMode are the only cancelable ones. There is no title or message here, so
// both stay null in the record.
Actions::ActionPtr Actions::MeterActivate(bool enabled) {
    return Build({.Name = ActionNameAndOrder::KavloG2Activate, .Group = GroupAndOrder::Actions,
                  .Method = "OperatingModeModule.operatingModeActivate", .Cancelable = true, .NestsRead = true,
                  .Permission = Permissions::OST_KavloG2_Activate}, enabled);
}
Actions::ActionPtr Actions::StorageMode(bool enabled) {
    return Build({.Name = ActionNameAndOrder::EndpointHibernate, .Group = GroupAndOrder::Actions,
                  .Method = "OperatingModeModule.operatingModeHibernate", .Cancelable = true, .NestsRead = true,
                  .Permission = Permissions::OST_KavloG2_StorageMode, .Title = DialogTitles::StorageMode,
                  .Message = DialogMessages::StorageMode}, enabled);
}
// Same name, method and nested read as StorageMode, but not cancelable and without permission,
// title or message.
Actions::ActionPtr Actions::EndpointHibernate(bool enabled) {
    return Build({.Name = ActionNameAndOrder::EndpointHibernate, .Group = GroupAndOrder::Actions,
                  .Method = "OperatingModeModule.operatingModeHibernate", .NestsRead = true}, enabled);
}
// One of two actions that ask before they run, the other being EndpointStop. Both questions warn
// of a loss of recorded data.
Actions::ActionPtr Actions::ZeroTotalizer(bool renderAction) {
    if (!renderAction) return nullptr;
    return Build({.Name = ActionNameAndOrder::KavloG2ZeroTotalizer, .Group = GroupAndOrder::Actions,
                  .Method = "MiscMeterModule.zeroTotalizer", .NestsRead = true,
                  .Permission = Permissions::OST_KavloG2_ZeroTotalizer, .Confirmation = ZeroTotalizerQuestion,
                  .Acknowledgement = "The totalizer and flow values have been zeroed out."});
}
// Despite the name it carries, this action calls getActiveAlarms. The clearing call is in
// ClearAlarms below, whose record is named ClearAlarmsSave, so check both when tracing the flow.
Actions::ActionPtr Actions::ClearActiveAlarms(bool renderAction) {
    if (!renderAction) return nullptr;
    return Build({.Name = ActionNameAndOrder::ClearAlarms, .Group = GroupAndOrder::Actions,
                  .Method = "AlarmsModule.getActiveAlarms", .NestsRead = true,
                  .Permission = Permissions::OST_KavloG2_ClearAlarms});
}
// Only the permission sets this apart from ClearActiveAlarms.
Actions::ActionPtr Actions::EndpointClearActiveAlarms(bool renderAction) {
    if (!renderAction) return nullptr;
    return Build({.Name = ActionNameAndOrder::ClearAlarms, .Group = GroupAndOrder::Actions,
                  .Method = "AlarmsModule.getActiveAlarms", .NestsRead = true,
                  .Permission = Permissions::OST_TeskarEndpoint_ClearAlarms});
}
// The row says disabled and there is no flag to override it, so the record starts disabled. A
// caller that wants it enabled sets Enabled on the record it received.
Actions::ActionPtr Actions::ClearAlarms() {
    return Build({.Name = ActionNameAndOrder::ClearAlarmsSave, .Group = GroupAndOrder::Actions,
                  .Method = "AlarmsModule.clearAlarms", .Enabled = false, .NestsRead = true});
}
// Writes what the getProgramData actions fetch under another method, and like ClearAlarms it
// starts disabled with no flag to change that.
Actions::ActionPtr Actions::SetProgramData() {
    return Build({.Name = ActionNameAndOrder::SetProgramData, .Group = GroupAndOrder::Actions,
                  .Method = "ProgrammingModule.setProgramData", .Enabled = false, .NestsRead = true,
                  .Title = DialogTitles::SetProgramData, .Message = DialogMessages::SetProgramData});
}
// Progress is tied to the action by the event name, a plain string that nothing here checks, so a
// rename has to reach whoever raises or listens for it. EndpointForceRf works the same way.
Actions::ActionPtr Actions::EndpointActivation(bool enabled) {
    return Build({.Name = ActionNameAndOrder::EndpointActivate, .Group = GroupAndOrder::Radio,
                  .Method = "EndpointActionsModule.endpointActivation", .NestsRead = true,
                  .Permission = Permissions::OST_TeskarEndpoint_Activate, .Title = DialogTitles::ActivateEndpoint,
                  .ProgressEvent = "endpointActivationStatus"}, enabled);
}
Actions::ActionPtr Actions::EndpointStart() {
    return Build({.Name = ActionNameAndOrder::EndpointStart, .Group = GroupAndOrder::Radio,
                  .Method = "OperatingModeModule.operatingModeStart", .NestsRead = true,
                  .Permission = Permissions::OST_TeskarEndpoint_Start,
                  .Acknowledgement = "The endpoint was successfully started."});
}
Actions::ActionPtr Actions::EndpointPause() {
    return Build({.Name = ActionNameAndOrder::EndpointPause, .Group = GroupAndOrder::Radio,
                  .Method = "OperatingModeModule.operatingModePause", .NestsRead = true,
                  .Permission = Permissions::OST_TeskarEndpoint_Pause,
                  .Acknowledgement = "The endpoint was successfully paused."});
}
// Alone among start, pause and stop this one asks first, because the restart that follows a stop
// clears the interval data.
Actions::ActionPtr Actions::EndpointStop() {
    return Build({.Name = ActionNameAndOrder::EndpointStop, .Group = GroupAndOrder::Radio,
                  .Method = "OperatingModeModule.operatingModeStop", .NestsRead = true,
                  .Permission = Permissions::OST_TeskarEndpoint_Stop, .Confirmation = StopQuestion,
                  .Acknowledgement = "The endpoint was successfully stopped."});
}
// Marked for KVAL twice, by permission and by tag. No other action here sets Tags.
Actions::ActionPtr Actions::EndpointTestMode(bool renderAction) {
    if (!renderAction) return nullptr;
    return Build({.Name = ActionNameAndOrder::EndpointTestMode, .Group = GroupAndOrder::Actions,
                  .Method = "OperatingModeModule.operatingModeTestMode", .NestsRead = true,
                  .Permission = Permissions::KVAL_Teskar_Actions,
                  .Acknowledgement = "The endpoint is now in test mode.", .Tags = "KVAL"});
}
// The header gives this flag no default, so each caller has to decide. No read is nested, unlike
// in EndpointActivation.
Actions::ActionPtr Actions::EndpointForceRf(bool enabled) {
    return Build({.Name = ActionNameAndOrder::EndpointForceRf, .Group = GroupAndOrder::Actions,
                  .Method = "EndpointActionsModule.forceRf", .Permission = Permissions::OST_TeskarEndpoint_ForceRf,
                  .Title = DialogTitles::ForceRf, .ProgressEvent = "forceRfStatus"}, enabled);
}
// The flag works the other way round from renderAction: true leaves the action out, and a call
// without an argument builds it.
Actions::ActionPtr Actions::EndpointForceRead(bool isQxn) {
    if (isQxn) return nullptr;
    return Build({.Name = ActionNameAndOrder::EndpointForceRead, .Group = GroupAndOrder::Meter,
                  .Method = "forceRead", .NestsRead = true, .Permission = Permissions::OST_TeskarEndpoint_ForceRead,
                  .Title = DialogTitles::Read, .Message = DialogMessages::Read});
}
Actions::ActionPtr Actions::EndpointClockSync() {
    return Build({.Name = ActionNameAndOrder::EndpointClockSync, .Group = GroupAndOrder::Actions,
                  .Method = "clockSync", .NestsRead = true, .Permission = Permissions::OST_TeskarEndpoint_ClockSync,
                  .Acknowledgement = "The clock sync was successfully completed."});
}
Actions::ActionPtr Actions::DeviceReset() {
    return Build({.Name = ActionNameAndOrder::DeviceReset, .Group = GroupAndOrder::Actions,
                  .Method = "deviceReset", .Permission = Permissions::OST_TeskarEndpoint_DeviceReset,
                  .Acknowledgement = "The device was successfully reset."});
}
Actions::ActionPtr Actions::EndpointVorHighPower() {
    return Build({.Name = ActionNameAndOrder::EndpointVorHighPower, .Group = GroupAndOrder::Endpoint,
                  .Method = "highPower", .Permission = Permissions::OST_TeskarEndpoint_HighPower,
                  .Acknowledgement = HighPowerAcknowledgement()});
}
Actions::ActionPtr Actions::QuickRead() {
    return Build({.Name = ActionNameAndOrder::QuickRead, .Group = GroupAndOrder::Actions, .Method = "quickRead",
                  .Permission = Permissions::OST_TeskarEndpoint_QuickRead});
}
// The three valve movements share group, permission and dialog title, and differ in name, method
// and message. A change to a shared value belongs in all three.
Actions::ActionPtr Actions::ValveOpen(bool enabled) {
    return Build({.Name = ActionNameAndOrder::ValveOpen, .Group = GroupAndOrder::ValveMovement,
                  .Method = "openValve", .NestsRead = true,
                  .Permission = Permissions::OST_KavloPlusValve_LocalActuation, .Title = DialogTitles::ValveMovement,
                  .Message = DialogMessages::ValveOpen}, enabled);
}
Actions::ActionPtr Actions::ValvePartial(bool enabled) {
    return Build({.Name = ActionNameAndOrder::ValvePartial, .Group = GroupAndOrder::ValveMovement,
                  .Method = "partialValve", .NestsRead = true,
                  .Permission = Permissions::OST_KavloPlusValve_LocalActuation, .Title = DialogTitles::ValveMovement,
                  .Message = DialogMessages::ValveParial}, enabled);
}
// The method string is closeValve although the name and message speak of restricting; search for
// that string when following the call.
Actions::ActionPtr Actions::ValveRestrict(bool enabled) {
    return Build({.Name = ActionNameAndOrder::ValveRestrict, .Group = GroupAndOrder::ValveMovement,
                  .Method = "closeValve", .NestsRead = true,
                  .Permission = Permissions::OST_KavloPlusValve_LocalActuation, .Title = DialogTitles::ValveMovement,
                  .Message = DialogMessages::ValveRestricted}, enabled);
}
// Takes no flag, so the record comes out enabled, unlike the valve movements, where the caller can
// switch it off.
Actions::ActionPtr Actions::ValveRehome() {
    return Build({.Name = ActionNameAndOrder::ValveRehome, .Group = GroupAndOrder::Valve, .Method = "rehomeValve",
                  .NestsRead = true, .Permission = Permissions::OST_KavloPlusValve_ReHome,
                  .Title = DialogTitles::ValveRehome, .Message = DialogMessages::ValveRehome});
}
Actions::ActionPtr Actions::ValveTest(bool enabled) {
    return Build({.Name = ActionNameAndOrder::ValveTest, .Group = GroupAndOrder::Valve,
                  .Method = "storageModeValve", .NestsRead = true, .Permission = Permissions::OST_KavloPlusValve_Test,
                  .Title = DialogTitles::TestMode, .Message = DialogMessages::TestMode}, enabled);
}
// The method path begins with Services, which none of the other module paths here do.
Actions::ActionPtr Actions::WriteConfiguration() {
    return Build({.Name = ActionNameAndOrder::IrDeviceUpdate, .Group = GroupAndOrder::Actions,
                  .Method = "Services.IrCommunicationDeviceModule.writeConfiguration",
                  .Permission = Permissions::OST_IrCommunicationDevice_WriteConfiguration,
                  .Acknowledgement = WriteConfigurationAcknowledgement()});
}
// clang-format on

}  // namespace Varnok::Ostrel::ViewModel
