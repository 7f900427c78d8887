/*
 * Runs endpoint operations as short-lived command objects built over one shared channel and clock,
 * so no command state survives between calls. The constructor equips the channel with its wake-up
 * sender and delay before a command can use it, and Dispose releases the channel. Two operations
 * are sequences: clearing history walks through operating modes, and reading history checks its
 * arguments, makes a firmware request, then fetches blocks one by one while reporting progress and
 * watching for a cancel.
 */
#include "endpoint/international/TeskarInternationalIRCommunications.hpp"

#include <algorithm>
#include <utility>

#include "core/Exceptions.hpp"
#include "core/services/EmptyProgressReporter.hpp"
#include "endpoint/international/TeskarInternationalExtendedStatusCommand.hpp"
#include "endpoint/zel/ir/BootloadEndpointCommand.hpp"
#include "endpoint/zel/ir/HistoricalDataCommand.hpp"
#include "endpoint/zel/ir/IdentityCommands.hpp"
#include "endpoint/zel/ir/ReadingCommands.hpp"
#include "endpoint/zel/ir/ScheduleCommands.hpp"
#include "endpoint/zel/ir/TeskarZelWakeUpSender.hpp"

namespace Varnok::Communication::Teskar::International {

using namespace Zel::IR;

// Keeps only a pointer to the clock, so the clock must outlive this object. The initialiser list
// sets channel_ and clock_ before the body, which needs both.
TeskarInternationalIRCommunications::TeskarInternationalIRCommunications(
    std::shared_ptr<ISuspendedCommunications> comLayer, Services::IClock& clock)
    : channel_(std::move(comLayer), "TeskarInternationalIRCommunications"), clock_(&clock) {
    channel_.Get().SetWakeupSender(std::make_shared<Zel::TeskarZelWakeUpSender>(*clock_));
    channel_.Get().SetWakeupDelay(WakeupDelayMilliseconds);
}

ISuspendedCommunications& TeskarInternationalIRCommunications::Channel() const { return channel_.Get(); }

void TeskarInternationalIRCommunications::Dispose() { channel_.Release(); }

DateTime TeskarInternationalIRCommunications::GetCurrentTime() { return CurrentTimeCommand(Channel(), *clock_).Get(); }

SetResponse TeskarInternationalIRCommunications::SetCurrentTime(const DateTime& time) {
    return CurrentTimeCommand(Channel(), *clock_).Set(time);
}

uint32_t TeskarInternationalIRCommunications::GetCurrentReading(Unit unit) {
    return CurrentReadingCommand(Channel(), *clock_).Get(unit);
}

SetResponse TeskarInternationalIRCommunications::SetCurrentReading(Unit unit, uint32_t reading) {
    return CurrentReadingCommand(Channel(), *clock_).Set(unit, reading);
}

OperatingMode TeskarInternationalIRCommunications::GetOperatingMode() {
    return OperatingModeCommand(Channel(), *clock_).Get();
}

SetResponse TeskarInternationalIRCommunications::SetOperatingMode(OperatingMode mode) {
    return OperatingModeCommand(Channel(), *clock_).Set(mode);
}

uint8_t TeskarInternationalIRCommunications::GetProfileInterval() {
    return ProfileIntervalCommand(Channel(), *clock_).Get();
}

SetResponse TeskarInternationalIRCommunications::SetProfileInterval(uint8_t interval) {
    return ProfileIntervalCommand(Channel(), *clock_).Set(interval);
}

Zel::Model::FirmwareVersion TeskarInternationalIRCommunications::GetFirmwareVersion() {
    return FirmwareVersionCommand(Channel(), *clock_).Get();
}

uint32_t TeskarInternationalIRCommunications::GetSerialNumber(Unit unit) {
    return SerialNumberCommand(Channel(), *clock_).Get(unit);
}

uint32_t TeskarInternationalIRCommunications::GetForceMeterRead(Unit unit) {
    return ForceMeterReadCommand(Channel(), *clock_).Get(unit);
}

SetResponse TeskarInternationalIRCommunications::EnterBootloader(uint16_t fileSize, uint32_t password, uint16_t version,
                                                                 uint32_t fileChecksum) {
    // Nothing of the session is kept in this object: a later ProgramBlock builds a command of its
    // own and passes it only the data.
    return BootloadEndpointCommand(Channel(), *clock_).Enter(fileSize, password, version, fileChecksum);
}

SetResponse TeskarInternationalIRCommunications::ProgramBlock(std::span<const uint8_t> data) {
    return BootloadEndpointCommand(Channel(), *clock_).ProgramBlock(data);
}

std::shared_ptr<Status> TeskarInternationalIRCommunications::GetExtendedStatus(Unit unit) {
    return TeskarInternationalExtendedStatusCommand(Channel(), *clock_).Get(unit);
}

SetResponse TeskarInternationalIRCommunications::SetExtendedStatus(Status& status, Unit unit) {
    return TeskarInternationalExtendedStatusCommand(Channel(), *clock_).Set(unit, status);
}

SetResponse TeskarInternationalIRCommunications::ClearIntervalHistory() {
    OperatingModeCommand command(Channel(), *clock_);
    // Read before the mode changes, since afterwards the endpoint would report sleep and the mode
    // to restore would be lost.
    const OperatingMode before = command.Get();
    const SetResponse slept = command.Set(OperatingMode::SleepMode);
    // A refused sleep ends here, with no second mode change.
    if (slept != SetResponse::Ok) return slept;
    // The caller gets the response to the restoring step, so anything but Ok here can mean that
    // the endpoint is still asleep.
    return command.Set(before == OperatingMode::SleepMode ? OperatingMode::MobileMode : before);
}

std::optional<std::vector<Zel::Model::HistoryBlock>> TeskarInternationalIRCommunications::GetIntervalHistory(
    Unit unit, int32_t days, uint16_t interval) {
    // A local reporter is enough, because the download below has finished before this returns.
    Services::EmptyProgressReporter reporter;
    return GetIntervalHistory(unit, days, interval, reporter);
}

std::optional<std::vector<Zel::Model::HistoryBlock>> TeskarInternationalIRCommunications::GetIntervalHistory(
    Unit unit, int32_t days, uint16_t interval, Services::IProgressReporter& reporter) {
    // The block count divides by the interval the endpoint reports.
    if (interval == 0) throw ArgumentOutOfRangeException("interval", "The profile interval must be at least 1 minute.");
    if (days < -1) throw ArgumentOutOfRangeException("days", "Days must be -1 (all) or at least 0.");
    auto& channel = Channel();
    // The version itself is not used. A request that throws here leaves the reporter untouched.
    FirmwareVersionCommand(channel, *clock_).Get();

    const double span = days == -1 ? AllDays : days;
    // An index, not a count: 7 days at 60 minutes gives 7 and so 8 blocks, while 30 days at 15
    // minutes gives 120 and is capped at 89. Working in double keeps a large days value times 60
    // from overflowing before the cap.
    const auto last = static_cast<int32_t>(std::min(span * 60.0 / interval, static_cast<double>(LastBlock)));
    const int32_t total = last + 1;
    reporter.SetProgress(0);
    reporter.SetMaxProgress(total);
    reporter.SetStyle(Services::ProgressStyle::Blocks);
    // Clears a cancel left from earlier use, which would otherwise stop the loop before its first
    // block.
    reporter.SetCanceled(false);

    HistoricalDataCommand command(channel, *clock_);
    std::vector<Zel::Model::HistoryBlock> blocks;
    blocks.reserve(static_cast<std::size_t>(total));
    for (int32_t index = 0; index <= last && !reporter.Canceled(); ++index) {
        auto block = command.Get(unit, static_cast<uint16_t>(index));
        block.ProfileInterval = interval;
        blocks.push_back(std::move(block));
        reporter.SetProgress(static_cast<int32_t>(blocks.size()));
    }
    // A run cut short by a cancel returns nothing rather than a partial list. A cancel that comes
    // after the last block changes nothing, as the count is already full.
    if (static_cast<int32_t>(blocks.size()) != total) return std::nullopt;
    return blocks;
}

}  // namespace Varnok::Communication::Teskar::International
