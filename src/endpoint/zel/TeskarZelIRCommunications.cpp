/*
 * Implements the infrared command set as a thin layer over command objects. A call builds a
 * short-lived command from the shared channel and clock, lets it do the exchange and returns its
 * result, so nothing learned from the endpoint is kept between calls. The constructor prepares the
 * channel's wake-up before a command can run, and Dispose gives the channel up. Clearing the
 * history does more than forward, driving the operating mode through sleep and back. So does
 * reading the interval history, which picks a command for the firmware, works out the block count
 * and loops with progress and cancellation.
 */
#include "endpoint/zel/TeskarZelIRCommunications.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/Exceptions.hpp"
#include "core/services/EmptyProgressReporter.hpp"
#include "endpoint/zel/ir/ActionCommands.hpp"
#include "endpoint/zel/ir/BootloadEndpointCommand.hpp"
#include "endpoint/zel/ir/GPSCoordinatesCommand.hpp"
#include "endpoint/zel/ir/HistoricalDataCommand.hpp"
#include "endpoint/zel/ir/IdentityCommands.hpp"
#include "endpoint/zel/ir/MemoryCommands.hpp"
#include "endpoint/zel/ir/RadioCommands.hpp"
#include "endpoint/zel/ir/ReadingCommands.hpp"
#include "endpoint/zel/ir/ScheduleCommands.hpp"
#include "endpoint/zel/ir/TeskarZelWakeUpSender.hpp"
#include "endpoint/zel/ir/TestCommands.hpp"

namespace Varnok::Communication::Teskar::Zel {

using namespace IR;

// The clock is kept by address, so it must outlive this object. The communication layer is held by
// shared pointer, and the caller may keep it too.
TeskarZelIRCommunications::TeskarZelIRCommunications(std::shared_ptr<ISuspendedCommunications> comLayer,
                                                     Services::IClock& clock)
    : channel_(std::move(comLayer), "TeskarZelIRCommunications"), clock_(&clock) {
    // Set on the layer itself, so other holders of the same layer are affected by the new sender
    // and delay. Both are in place before the first command can be sent.
    channel_.Get().SetWakeupSender(std::make_shared<TeskarZelWakeUpSender>(*clock_));
    channel_.Get().SetWakeupDelay(WakeupDelayMilliseconds);
}

// The way the commands reach the channel. It is asked for on each call instead of being stored, so
// calls made after Dispose meet the released channel.
ISuspendedCommunications& TeskarZelIRCommunications::Channel() const { return channel_.Get(); }

void TeskarZelIRCommunications::Dispose() { channel_.Release(); }

// ---------------------------------------------------------------- identity

Model::FirmwareVersion TeskarZelIRCommunications::GetFirmwareVersion() {
    // The command is a temporary that lives to the end of this statement, so the result has to
    // stand on its own, as a value or a shared pointer. The forwarding methods below follow the
    // same pattern.
    return FirmwareVersionCommand(Channel(), *clock_).Get();
}

Model::BootLoaderFirmwareVersionModel TeskarZelIRCommunications::GetBootLoaderFirmwareVersion() {
    return BootLoaderFirmwareVersionCommand(Channel(), *clock_).Get();
}

uint32_t TeskarZelIRCommunications::GetSerialNumber(Unit unit) {
    return SerialNumberCommand(Channel(), *clock_).Get(unit);
}

SetResponse TeskarZelIRCommunications::SetSerialNumber(Unit unit, uint32_t serialNumber) {
    return SerialNumberCommand(Channel(), *clock_).Set(unit, serialNumber);
}

DateTime TeskarZelIRCommunications::GetCurrentTime() { return CurrentTimeCommand(Channel(), *clock_).Get(); }

SetResponse TeskarZelIRCommunications::SetCurrentTime(const DateTime& time) {
    return CurrentTimeCommand(Channel(), *clock_).Set(time);
}

// ---------------------------------------------------------------- reading and status

uint32_t TeskarZelIRCommunications::GetCurrentReading(Unit unit) {
    return CurrentReadingCommand(Channel(), *clock_).Get(unit);
}

SetResponse TeskarZelIRCommunications::SetCurrentReading(Unit unit, uint32_t curentReading) {
    return CurrentReadingCommand(Channel(), *clock_).Set(unit, curentReading);
}

uint32_t TeskarZelIRCommunications::GetMobileTimeSyncedReading(Unit unit) {
    return MobileTimeSyncedReadingCommand(Channel(), *clock_).Get(unit);
}

uint32_t TeskarZelIRCommunications::GetForceMeterRead(Unit unit) {
    return ForceMeterReadCommand(Channel(), *clock_).Get(unit);
}

std::shared_ptr<Status> TeskarZelIRCommunications::GetExtendedStatus(Unit unit) {
    return ExtendedStatusCommand(Channel(), *clock_).Get(unit);
}

SetResponse TeskarZelIRCommunications::SetExtendedStatus(Status& data, Unit unit) {
    // The command takes the unit first, the reverse of this method's order. The status is a
    // non-const reference because its bytes are rewritten, so the caller's object changes.
    return ExtendedStatusCommand(Channel(), *clock_).Set(unit, data);
}

uint32_t TeskarZelIRCommunications::GetBatteryFuelGauge() { return BatteryFuelGaugeCommand(Channel(), *clock_).Get(); }

SetResponse TeskarZelIRCommunications::SetBatteryFuelGuage(uint32_t value) {
    return BatteryFuelGaugeCommand(Channel(), *clock_).Set(value);
}

uint8_t TeskarZelIRCommunications::GetTemperature() { return TemperatureCommand(Channel(), *clock_).Get(); }

SetResponse TeskarZelIRCommunications::StartFlowRateStudy() {
    // Starting names no unit and leaves nothing in this object. GetFlowRateStudy builds a fresh
    // command, so the two calls are linked through the endpoint alone.
    return FlowRateStudyResultsCommand(Channel(), *clock_).Start();
}

Model::FlowRateResults TeskarZelIRCommunications::GetFlowRateStudy(Unit selectUnit) {
    return FlowRateStudyResultsCommand(Channel(), *clock_).Get(selectUnit);
}

uint32_t TeskarZelIRCommunications::GetNextScheduledTransmitTime() {
    return NextScheduledTransmitTimeCommand(Channel(), *clock_).Get();
}

uint32_t TeskarZelIRCommunications::GetSleepModeTime() { return MobileTimeSleepCommand(Channel(), *clock_).Get(); }

GPSCoordinates TeskarZelIRCommunications::GetLocation() { return GPSCoordinatesCommand(Channel(), *clock_).Get(); }

SetResponse TeskarZelIRCommunications::SetLocation(const GPSCoordinates& loc) {
    return GPSCoordinatesCommand(Channel(), *clock_).Set(loc);
}

// ---------------------------------------------------------------- schedule and mode

uint16_t TeskarZelIRCommunications::GetTransmitTimeSlot() { return TransmitTimeSlotCommand(Channel(), *clock_).Get(); }

SetResponse TeskarZelIRCommunications::SetTransmitTimeSlot(uint16_t transmitTimeSlot) {
    return TransmitTimeSlotCommand(Channel(), *clock_).Set(transmitTimeSlot);
}

// GetIntervalHistory does not ask for this value; its caller supplies the interval, which may have
// come from here.
uint8_t TeskarZelIRCommunications::GetProfileInterval() { return ProfileIntervalCommand(Channel(), *clock_).Get(); }

SetResponse TeskarZelIRCommunications::SetProfileInterval(uint8_t interval) {
    return ProfileIntervalCommand(Channel(), *clock_).Set(interval);
}

uint16_t TeskarZelIRCommunications::GetKPXScanInterval() { return KPXScanIntervalCommand(Channel(), *clock_).Get(); }

SetResponse TeskarZelIRCommunications::SetKPXScanInterval(uint16_t interval) {
    return KPXScanIntervalCommand(Channel(), *clock_).Set(interval);
}

Model::MobileScheduleData TeskarZelIRCommunications::GetMobileSchedule() {
    return MobileScheduleCommand(Channel(), *clock_).Get();
}

SetResponse TeskarZelIRCommunications::SetMobileSchedule(const Model::MobileScheduleData& data) {
    return MobileScheduleCommand(Channel(), *clock_).Set(data);
}

OperatingMode TeskarZelIRCommunications::GetOperatingMode() { return OperatingModeCommand(Channel(), *clock_).Get(); }

SetResponse TeskarZelIRCommunications::SetOperatingMode(OperatingMode mode) {
    return OperatingModeCommand(Channel(), *clock_).Set(mode);
}

bool TeskarZelIRCommunications::GetDataProfileMode() { return DataProfileModeCommand(Channel(), *clock_).Get(); }

SetResponse TeskarZelIRCommunications::SetDataProfileMode(bool enabled) {
    return DataProfileModeCommand(Channel(), *clock_).Set(enabled);
}

uint8_t TeskarZelIRCommunications::GetCoverTamperSetting() { return CoverTamperCommand(Channel(), *clock_).Get(); }

SetResponse TeskarZelIRCommunications::SetCoverTamperSetting(uint8_t value) {
    return CoverTamperCommand(Channel(), *clock_).Set(value);
}

// ---------------------------------------------------------------- radio

uint8_t TeskarZelIRCommunications::GetMobilePowerLevel() { return MobilePowerLevelCommand(Channel(), *clock_).Get(); }

SetResponse TeskarZelIRCommunications::SetMobilePowerLevel(uint8_t value) {
    // This class applies no range check to the level, nor to the fixed and narrowband levels
    // below; the byte reaches the command as given.
    return MobilePowerLevelCommand(Channel(), *clock_).Set(value);
}

uint8_t TeskarZelIRCommunications::GetFixedPowerLevel() { return FixedPowerLevelCommand(Channel(), *clock_).Get(); }

SetResponse TeskarZelIRCommunications::SetFixedPowerLevel(uint8_t value) {
    return FixedPowerLevelCommand(Channel(), *clock_).Set(value);
}

uint8_t TeskarZelIRCommunications::GetNarrowbandPowerLevel() {
    return NarrowbandPowerLevelCommand(Channel(), *clock_).Get();
}

SetResponse TeskarZelIRCommunications::SetNarrowbandPowerLevel(uint8_t value) {
    return NarrowbandPowerLevelCommand(Channel(), *clock_).Set(value);
}

Model::TransmitModeData TeskarZelIRCommunications::GetMobileTransmitMode() {
    return MobileTransmitModeCommand(Channel(), *clock_).Get();
}

SetResponse TeskarZelIRCommunications::SetMobileTransmitMode(const Model::TransmitModeData& value) {
    return MobileTransmitModeCommand(Channel(), *clock_).Set(value);
}

Model::RFStats TeskarZelIRCommunications::GetRFStats() { return RFStatsCommand(Channel(), *clock_).Get(); }

SetResponse TeskarZelIRCommunications::SetRFStats(const Model::RFStats& value) {
    return RFStatsCommand(Channel(), *clock_).Set(value);
}

std::shared_ptr<IO::Stream> TeskarZelIRCommunications::GetRFConfigRegisters() {
    return RFConfigRegistersCommand(Channel(), *clock_).Get();
}

SetResponse TeskarZelIRCommunications::SetRFConfigRegisters(const std::shared_ptr<IO::Stream>& data) {
    return RFConfigRegistersCommand(Channel(), *clock_).Set(data);
}

std::shared_ptr<IO::Stream> TeskarZelIRCommunications::GetRFVolitileConfigRegisters() {
    return RFVolatileConfigRegistersCommand(Channel(), *clock_).Get();
}

SetResponse TeskarZelIRCommunications::SetRFVolitileConfigRegisters(std::span<const uint8_t> value) {
    // The bytes are borrowed and must stay alive and unchanged until the command returns.
    return RFVolatileConfigRegistersCommand(Channel(), *clock_).Set(value);
}

std::shared_ptr<IO::Stream> TeskarZelIRCommunications::GetRFPATable() {
    return RFPATableCommand(Channel(), *clock_).Get();
}

SetResponse TeskarZelIRCommunications::SetRFPATable(std::span<const uint8_t> value) {
    return RFPATableCommand(Channel(), *clock_).Set(value);
}

uint8_t TeskarZelIRCommunications::GetFrequencyCalibration() {
    return FrequencyCalibrationCommand(Channel(), *clock_).Get();
}

SetResponse TeskarZelIRCommunications::SetFrequencyCalibration(uint8_t value) {
    return FrequencyCalibrationCommand(Channel(), *clock_).Set(value);
}

std::vector<uint32_t> TeskarZelIRCommunications::GetAssignedEndpoints() {
    return AssignedEndpointsCommand(Channel(), *clock_).Get();
}

SetResponse TeskarZelIRCommunications::SetAssignedEndpoints(std::span<const uint32_t> endpoints) {
    // An empty list is passed on like a filled one; it is no special case here.
    return AssignedEndpointsCommand(Channel(), *clock_).Set(endpoints);
}

Model::RepeaterOperationalMode TeskarZelIRCommunications::GetRepeaterOperationalMode() {
    return RepeaterOperationalModeCommand(Channel(), *clock_).Get();
}

SetResponse TeskarZelIRCommunications::SetRepeaterOperationalMode(Model::RepeaterOperationalMode value) {
    return RepeaterOperationalModeCommand(Channel(), *clock_).Set(value);
}

Model::RSSIandLinkData TeskarZelIRCommunications::GetRSSI() { return RSSICommand(Channel(), *clock_).Get(); }

// ---------------------------------------------------------------- actions and tests

SetResponse TeskarZelIRCommunications::EnterDiscoveryMode() {
    return EnterDiscoveryModeCommand(Channel(), *clock_).Go();
}

SetResponse TeskarZelIRCommunications::ForceTamper() { return ForceTamperCommand(Channel(), *clock_).ForceTamper(); }

SetResponse TeskarZelIRCommunications::ForceNetworkTransmit() {
    return ForceNetworkTransmitCommand(Channel(), *clock_).ForceNetworkTransmit();
}

SetResponse TeskarZelIRCommunications::RunFCCTest(const Model::FCCTestData& value) {
    // The result says how the command was answered, not what the test measured. The same holds for
    // the three tests below.
    return FCCTestCommand(Channel(), *clock_).Set(value);
}

SetResponse TeskarZelIRCommunications::RunLowPowerTest(uint8_t value) {
    return LowPowerTestCommand(Channel(), *clock_).Set(value);
}

SetResponse TeskarZelIRCommunications::RunReceiveTest(const Model::ReceiveTestData& value) {
    return ReceiveTestCommand(Channel(), *clock_).Set(value);
}

SetResponse TeskarZelIRCommunications::RunTransmissionTest(const Model::TransmissionTest& value) {
    return TransmissionTestCommand(Channel(), *clock_).Set(value);
}

SetResponse TeskarZelIRCommunications::StartCommunicationTestMode(const Model::CommunicationTestModeData& value) {
    // Started with one command class and read with another: the data is fetched block by block
    // through GetCommunicationTestData.
    return CommunicationsTestModeCommand(Channel(), *clock_).Start(value);
}

Model::CommunicationTestDataBlock TeskarZelIRCommunications::GetCommunicationTestData(uint16_t blockIndex) {
    return CommunicationTestDataCommand(Channel(), *clock_).Get(blockIndex);
}

// ---------------------------------------------------------------- memory and bootload

std::vector<uint8_t> TeskarZelIRCommunications::GetFlash(uint32_t address, uint8_t length) {
    return FlashCommand(Channel(), *clock_).Get(address, length);
}

SetResponse TeskarZelIRCommunications::SetRAMByte(uint16_t address, uint8_t value) {
    return RAMCommand(Channel(), *clock_).SetByte(address, value);
}

SetResponse TeskarZelIRCommunications::SetRAMWord(uint16_t address, uint16_t value) {
    return RAMCommand(Channel(), *clock_).SetWord(address, value);
}

SetResponse TeskarZelIRCommunications::EnterBootloader(uint16_t fileSize, uint32_t password, uint16_t version,
                                                       uint32_t fileChecksum) {
    // Both bootloader names share one body, so a change to the exchange belongs in BootloadEnter
    // or BootloadProgram.
    return BootloadEnter(fileSize, password, version, fileChecksum);
}

SetResponse TeskarZelIRCommunications::ProgramBlock(std::span<const uint8_t> data) { return BootloadProgram(data); }

SetResponse TeskarZelIRCommunications::BootloadEnter(uint16_t fileSize, uint32_t password, uint16_t version,
                                                     uint32_t fileChecksum) {
    // fileSize and version are both 16 bits wide, password and fileChecksum both 32, so the
    // compiler would not notice two of them being swapped.
    return BootloadEndpointCommand(Channel(), *clock_).Enter(fileSize, password, version, fileChecksum);
}

SetResponse TeskarZelIRCommunications::BootloadProgram(std::span<const uint8_t> data) {
    // Handles one block. Splitting an image and keeping its blocks in order are up to the caller,
    // since no position is kept or passed here.
    return BootloadEndpointCommand(Channel(), *clock_).ProgramBlock(data);
}

// ---------------------------------------------------------------- history

Model::HistoryBlock TeskarZelIRCommunications::GetHistoricalData(Unit unit, uint8_t block) {
    // The 8-bit index reaches blocks 0 to 255, and the firmware type is not looked at.
    // GetIntervalHistory uses 16-bit indexes and asks for the type first.
    return HistoricalDataCommand(Channel(), *clock_).Get(unit, block);
}

SetResponse TeskarZelIRCommunications::ClearIntervalHistory(Unit) {
    OperatingModeCommand command(Channel(), *clock_);
    // Read before the sleep command, because afterwards the endpoint would report sleep and the
    // mode to restore would be lost.
    const OperatingMode before = command.Get();
    const SetResponse slept = command.Set(OperatingMode::SleepMode);
    // Without a confirmed sleep the mode is not touched again and the failure is reported. After a
    // confirmed one the caller sees the answer to the restore, so a result other than Ok can also
    // mean that the endpoint went to sleep but did not confirm the way back.
    if (slept != SetResponse::Ok) return slept;
    // An endpoint found asleep is woken into mobile mode: sleep was not a
    // mode to go back to.
    return command.Set(before == OperatingMode::SleepMode ? OperatingMode::MobileMode : before);
}

std::vector<Model::HistoryBlock> TeskarZelIRCommunications::GetIntervalHistory(Unit unit, int32_t days,
                                                                               uint16_t interval) {
    // The plain form runs the reporting form below, so both apply the same checks and the same
    // block count.
    Services::EmptyProgressReporter reporter;
    auto blocks = GetIntervalHistory(unit, days, interval, reporter);
    // Nothing cancels this reporter, so a list always comes back.
    return blocks ? std::move(*blocks) : std::vector<Model::HistoryBlock>{};
}

std::optional<std::vector<Model::HistoryBlock>> TeskarZelIRCommunications::GetIntervalHistory(
    Unit unit, int32_t days, uint16_t interval, Services::IProgressReporter& reporter) {
    // A device that reports a profile interval of 0 would otherwise make the
    // block count a division by zero.
    if (interval == 0) throw ArgumentOutOfRangeException("interval", "The profile interval must be at least 1 minute.");
    // 0 days is accepted and still reads one block, the one at index 0. Both checks come before
    // the first exchange, so bad arguments cause no traffic.
    if (days < -1) throw ArgumentOutOfRangeException("days", "Days must be -1 (all) or at least 0.");
    auto& channel = Channel();

    const double span = days == -1 ? AllDays : days;
    // The history command depends on the endpoint's firmware, so the version is queried on each
    // call. Holding the command through its base class lets one loop serve both kinds.
    const auto version = FirmwareVersionCommand(channel, *clock_).Get();
    std::unique_ptr<HistoricalDataCommand> command;
    if (version.Type == Model::FirmwareType::TeskarVor)
        command = std::make_unique<HistoricalDataGen2Command>(channel, *clock_);
    else
        command = std::make_unique<HistoricalDataCommand>(channel, *clock_);

    // One block holds 24 reads; the last index asked for is the available
    // count itself, so count + 1 blocks are read.
    const double wanted = span * 60.0 / interval;
    // Reads wanted are days * 1440 / interval; divided by 24 that is days * 60 / interval. 1 day
    // at 15 minutes gives 4, so blocks 0 to 4 are read if the available count is at least 4. The
    // minimum is taken in double before narrowing, since 2000 days at 1 minute want 120,000
    // blocks, more than uint16_t holds. A cut-off fraction is covered by the extra block: 1 day at
    // 7 minutes gives 8.57, so 9 blocks.
    const auto count = static_cast<uint16_t>(std::min(wanted, static_cast<double>(command->GetAvailableBlocks())));
    // Wider than count, so that 65,535 + 1 does not wrap to 0.
    const int32_t total = count + 1;

    reporter.SetStyle(Services::ProgressStyle::Blocks);
    reporter.SetMaxProgress(total);
    reporter.SetProgress(0);
    // Clears a cancel left over from an earlier run; one requested before this point is discarded
    // as well.
    reporter.SetCanceled(false);

    std::vector<Model::HistoryBlock> blocks;
    blocks.reserve(static_cast<std::size_t>(total));
    for (int32_t index = 0; index < total; ++index) {
        // Looked at between blocks, so a cancel takes effect once the current exchange has ended.
        if (reporter.Canceled()) break;
        auto block = command->Get(unit, static_cast<uint16_t>(index));
        // Stamped with the requested interval, which is not compared with the endpoint's own
        // setting.
        block.ProfileInterval = interval;
        blocks.push_back(std::move(block));
        // Counts finished blocks, so the last update equals the maximum set above.
        reporter.SetProgress(static_cast<int32_t>(blocks.size()));
    }
    // Compared with the count asked for rather than read back from the
    // reporter, so a reporter that drops its maximum cannot lose the list.
    if (static_cast<int32_t>(blocks.size()) != total) return std::nullopt;
    // A cancel that arrives during the last block is not looked at any more: the list is complete
    // and is returned. An earlier one discards the blocks already read.
    return blocks;
}

}  // namespace Varnok::Communication::Teskar::Zel
