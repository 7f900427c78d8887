/*
 * Gives callers one method per endpoint operation, with a single owned channel carrying the
 * traffic. Reads hand back the decoded value, while settings and actions hand back a SetResponse.
 * The channel is attached once, in the constructor, and no member here attaches another, so after
 * Dispose a new facade is needed. The clock is only borrowed, and its owner has to keep it alive
 * as long as the facade.
 */
#pragma once
// The Zel endpoint over the infrared head: every operation is one command
// object of the Zel command set over the facade's channel, except the
// interval-history read and the history clear, which take several exchanges.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/services/Clock.hpp"
#include "endpoint/common/OwnedChannel.hpp"
#include "endpoint/zel/ITeskarZelIRCommunications.hpp"
#include "transport/ISuspendedCommunications.hpp"

namespace Varnok::Communication::Teskar::Zel {

class TeskarZelIRCommunications : public ITeskarZelIRCommunications {
public:
    static constexpr int32_t WakeupDelayMilliseconds = 500;
    // What days -1 ("everything") stands for.
    static constexpr int32_t AllDays = 65535;

    // Takes the channel over (it is disposed with the facade, or earlier by
    // Dispose), installs the Zel wake-up sender on it and sets its wake-up
    // delay. Every exchange pauses and waits on the clock.
    explicit TeskarZelIRCommunications(std::shared_ptr<ISuspendedCommunications> comLayer,
                                       Services::IClock& clock = Services::SystemClock::Instance());
    // Nothing is released by hand here: channel_ is destroyed as a member, and that lets the
    // channel go if Dispose has not already done so.
    ~TeskarZelIRCommunications() override = default;
    // A copy would be a second owner of the same channel, and the first of the two to go would
    // dispose it under the other. Declaring the copies deleted also leaves the class without
    // implicit moves, so pass it around by pointer or reference.
    TeskarZelIRCommunications(const TeskarZelIRCommunications&) = delete;
    TeskarZelIRCommunications& operator=(const TeskarZelIRCommunications&) = delete;

    // Asks channel_ itself and keeps no flag of its own, so the answer cannot drift from the
    // channel's real state.
    bool Disposed() const { return channel_.Released(); }

    // As with the other plain number getters, each value of the return type is a possible reading,
    // so no number can be set aside to mean failure.
    uint16_t GetKPXScanInterval() override;
    std::vector<uint32_t> GetAssignedEndpoints() override;
    uint32_t GetBatteryFuelGauge() override;
    std::shared_ptr<IO::Stream> GetRFConfigRegisters() override;
    SetResponse SetKPXScanInterval(uint16_t interval) override;
    // The span only borrows the caller's memory, so the array behind it must stay alive and
    // unchanged until the call returns. The same holds for the other span parameters.
    SetResponse SetAssignedEndpoints(std::span<const uint32_t> endpoints) override;
    SetResponse SetBatteryFuelGuage(uint32_t value) override;
    SetResponse SetRFConfigRegisters(const std::shared_ptr<IO::Stream>& data) override;
    uint8_t GetFixedPowerLevel() override;
    uint8_t GetFrequencyCalibration() override;
    GPSCoordinates GetLocation() override;
    uint8_t GetMobilePowerLevel() override;
    uint32_t GetMobileTimeSyncedReading(Unit unit) override;
    uint8_t GetNarrowbandPowerLevel() override;
    bool GetDataProfileMode() override;
    SetResponse SetDataProfileMode(bool enabled) override;
    SetResponse EnterDiscoveryMode() override;
    SetResponse ForceTamper() override;
    Model::BootLoaderFirmwareVersionModel GetBootLoaderFirmwareVersion() override;
    Model::CommunicationTestDataBlock GetCommunicationTestData(uint16_t blockIndex) override;
    uint8_t GetCoverTamperSetting() override;
    // `length` is eight bits wide, so one call asks for at most 255 bytes; a larger area takes
    // several calls with `address` moved on by the length of each.
    std::vector<uint8_t> GetFlash(uint32_t address, uint8_t length) override;
    Model::FlowRateResults GetFlowRateStudy(Unit selectUnit) override;
    // `block` is eight bits wide although HistoryBlock::BlockNumber() is 32. Keep it within 0 to
    // 255: a converted 256 would arrive as 0 and ask for another block.
    Model::HistoryBlock GetHistoricalData(Unit unit, uint8_t block) override;
    Model::MobileScheduleData GetMobileSchedule() override;
    Model::TransmitModeData GetMobileTransmitMode() override;
    uint32_t GetNextScheduledTransmitTime() override;
    Model::RepeaterOperationalMode GetRepeaterOperationalMode() override;
    std::shared_ptr<IO::Stream> GetRFPATable() override;
    Model::RFStats GetRFStats() override;
    std::shared_ptr<IO::Stream> GetRFVolitileConfigRegisters() override;
    Model::RSSIandLinkData GetRSSI() override;
    uint32_t GetSleepModeTime() override;
    uint8_t GetTemperature() override;
    uint16_t GetTransmitTimeSlot() override;
    SetResponse ForceNetworkTransmit() override;
    SetResponse RunFCCTest(const Model::FCCTestData& value) override;
    SetResponse RunLowPowerTest(uint8_t value) override;
    SetResponse RunReceiveTest(const Model::ReceiveTestData& value) override;
    SetResponse RunTransmissionTest(const Model::TransmissionTest& value) override;
    SetResponse SetCoverTamperSetting(uint8_t value) override;
    SetResponse SetFixedPowerLevel(uint8_t value) override;
    SetResponse SetFrequencyCalibration(uint8_t value) override;
    SetResponse SetLocation(const GPSCoordinates& loc) override;
    SetResponse SetMobilePowerLevel(uint8_t value) override;
    SetResponse SetMobileSchedule(const Model::MobileScheduleData& data) override;
    SetResponse SetMobileTransmitMode(const Model::TransmitModeData& value) override;
    SetResponse SetNarrowbandPowerLevel(uint8_t value) override;
    SetResponse SetRAMByte(uint16_t address, uint8_t value) override;
    // Only the value's width differs from SetRAMByte. Passing 0x1234 to the byte form would narrow
    // it to 0x34, so choose the call by the size of the variable.
    SetResponse SetRAMWord(uint16_t address, uint16_t value) override;
    SetResponse SetRepeaterOperationalMode(Model::RepeaterOperationalMode value) override;
    // Takes bytes although GetRFPATable returns a stream, so to change part of the table read the
    // stream out into a buffer first and pass that. SetRFVolitileConfigRegisters differs from its
    // getter in the same way.
    SetResponse SetRFPATable(std::span<const uint8_t> value) override;
    SetResponse SetRFStats(const Model::RFStats& value) override;
    SetResponse SetRFVolitileConfigRegisters(std::span<const uint8_t> value) override;
    SetResponse SetSerialNumber(Unit unit, uint32_t serialNumber) override;
    SetResponse SetTransmitTimeSlot(uint16_t transmitTimeSlot) override;
    SetResponse StartCommunicationTestMode(const Model::CommunicationTestModeData& value) override;
    SetResponse StartFlowRateStudy() override;
    SetResponse ClearIntervalHistory(Unit unit) override;
    SetResponse EnterBootloader(uint16_t fileSize, uint32_t password, uint16_t version, uint32_t fileChecksum) override;
    uint32_t GetCurrentReading(Unit unit) override;
    DateTime GetCurrentTime() override;
    // The status returned here has the type HistoryBlock::FormatReadings takes, which rejects a
    // null one or one with fewer than 10 raw bytes and gets the register's roll-over from it.
    std::shared_ptr<Status> GetExtendedStatus(Unit unit) override;
    Model::FirmwareVersion GetFirmwareVersion() override;
    uint32_t GetForceMeterRead(Unit unit) override;
    // The plain vector has no counterpart to the empty optional that the overload with a reporter
    // can return. There, an empty optional and an empty vector are different results, so test the
    // optional before using it.
    std::vector<Model::HistoryBlock> GetIntervalHistory(Unit unit, int32_t days, uint16_t interval) override;
    // `interval` 0 or `days` below -1 fail with an argument error before
    // anything is sent: neither gives a number of blocks.
    std::optional<std::vector<Model::HistoryBlock>> GetIntervalHistory(Unit unit, int32_t days, uint16_t interval,
                                                                       Services::IProgressReporter& reporter) override;
    OperatingMode GetOperatingMode() override;
    uint8_t GetProfileInterval() override;
    uint32_t GetSerialNumber(Unit unit) override;
    SetResponse ProgramBlock(std::span<const uint8_t> data) override;
    SetResponse SetCurrentReading(Unit unit, uint32_t curentReading) override;
    SetResponse SetCurrentTime(const DateTime& time) override;
    // `data` is a non-const reference, so it needs a named object and the call is free to change
    // it. The unit comes last here, unlike in SetCurrentReading and SetSerialNumber.
    SetResponse SetExtendedStatus(Status& data, Unit unit) override;
    SetResponse SetOperatingMode(OperatingMode mode) override;
    SetResponse SetProfileInterval(uint8_t interval) override;

    // Same parameters in the same order as EnterBootloader. The two 16-bit and the two 32-bit
    // values have matching types, so swapping `fileSize` with `version`, or `password` with
    // `fileChecksum`, still compiles.
    SetResponse BootloadEnter(uint16_t fileSize, uint32_t password, uint16_t version, uint32_t fileChecksum);
    SetResponse BootloadProgram(std::span<const uint8_t> data);

    // Releases the channel early (its errors are swallowed); later calls do
    // nothing, later operations fail as on a disposed object.
    void Dispose() override;

private:
    // The channel, or an object-disposed error once it has been let go.
    ISuspendedCommunications& Channel() const;

    // Sole holder of the open or released state; Disposed() reads it from here.
    OwnedChannel channel_;
    // Not owned. It is a pointer to the constructor's reference argument, so a clock passed in by
    // a test or a caller must outlive the facade.
    Services::IClock* clock_;
};

}  // namespace Varnok::Communication::Teskar::Zel
