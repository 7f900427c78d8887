/*
 * Declares the contract between callers and an infrared connection as pure virtual calls, with no
 * state or default behaviour of its own. Getters return the value itself, while changes and
 * actions return a SetResponse that the caller has to compare with SetResponse::Ok. Spans are
 * borrowed and must stay valid for the length of the call. Operations in several steps, such as
 * starting a flow-rate study and fetching its results, are separate calls whose order is up to the
 * caller.
 */
#pragma once
// The whole Zel infrared command set of an endpoint as one interface.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/DateTime.hpp"
#include "core/IDisposable.hpp"
#include "core/io/Stream.hpp"
#include "core/services/IProgressReporter.hpp"
#include "endpoint/common/GPSCoordinates.hpp"
#include "endpoint/common/Status.hpp"
#include "endpoint/zel/history/HistoryBlock.hpp"
#include "endpoint/zel/ir/OperatingMode.hpp"
#include "endpoint/zel/ir/SetResponse.hpp"
#include "endpoint/zel/ir/Unit.hpp"
#include "endpoint/zel/model/BootLoaderFirmwareVersionModel.hpp"
#include "endpoint/zel/model/CommunicationTestDataBlock.hpp"
#include "endpoint/zel/model/CommunicationTestModeData.hpp"
#include "endpoint/zel/model/FCCTestData.hpp"
#include "endpoint/zel/model/FirmwareVersion.hpp"
#include "endpoint/zel/model/FlowRateResults.hpp"
#include "endpoint/zel/model/MobileScheduleData.hpp"
#include "endpoint/zel/model/RFStats.hpp"
#include "endpoint/zel/model/RSSIandLinkData.hpp"
#include "endpoint/zel/model/ReceiveTestData.hpp"
#include "endpoint/zel/model/TransmissionTest.hpp"
#include "endpoint/zel/model/TransmitModeData.hpp"
#include "endpoint/zel/model/ZelEnumerations.hpp"

namespace Varnok::Communication::Teskar {

// TeskarZelIRCommunications gives up its channel in Dispose, so Dispose belongs after the last
// command.
class ITeskarZelIRCommunications : public IDisposable {
public:
    // Virtual through IDisposable, so deleting an object through this interface runs the
    // implementation's destructor.
    ~ITeskarZelIRCommunications() override = default;

    virtual uint16_t GetKPXScanInterval() = 0;
    virtual std::vector<uint32_t> GetAssignedEndpoints() = 0;
    virtual uint32_t GetBatteryFuelGauge() = 0;
    // The shared pointer keeps the stream alive for as long as the caller holds it.
    virtual std::shared_ptr<IO::Stream> GetRFConfigRegisters() = 0;
    virtual SetResponse SetKPXScanInterval(uint16_t interval) = 0;
    // The vector from GetAssignedEndpoints converts to this span, so a list can be read, changed
    // and written back directly.
    virtual SetResponse SetAssignedEndpoints(std::span<const uint32_t> endpoints) = 0;
    virtual SetResponse SetBatteryFuelGuage(uint32_t value) = 0;
    virtual SetResponse SetRFConfigRegisters(const std::shared_ptr<IO::Stream>& data) = 0;
    virtual uint8_t GetFixedPowerLevel() = 0;
    virtual uint8_t GetFrequencyCalibration() = 0;
    virtual GPSCoordinates GetLocation() = 0;
    virtual uint8_t GetMobilePowerLevel() = 0;
    virtual uint32_t GetMobileTimeSyncedReading(Unit unit) = 0;
    virtual uint8_t GetNarrowbandPowerLevel() = 0;
    virtual bool GetDataProfileMode() = 0;
    virtual SetResponse SetDataProfileMode(bool enabled) = 0;
    virtual SetResponse EnterDiscoveryMode() = 0;
    virtual SetResponse ForceTamper() = 0;
    virtual Zel::Model::BootLoaderFirmwareVersionModel GetBootLoaderFirmwareVersion() = 0;
    // Hands back one block per call, picked by index, so reading a longer run means looping over
    // blockIndex.
    virtual Zel::Model::CommunicationTestDataBlock GetCommunicationTestData(uint16_t blockIndex) = 0;
    virtual uint8_t GetCoverTamperSetting() = 0;
    // The 8-bit length limits one call to 255 bytes; a range of 1000 bytes takes four calls.
    virtual std::vector<uint8_t> GetFlash(uint32_t address, uint8_t length) = 0;
    // The counterpart of StartFlowRateStudy, which takes no unit: the unit is chosen when the
    // results are read.
    virtual Zel::Model::FlowRateResults GetFlowRateStudy(Unit selectUnit) = 0;
    // Always the first-generation block command.
    virtual Zel::Model::HistoryBlock GetHistoricalData(Unit unit, uint8_t block) = 0;
    virtual Zel::Model::MobileScheduleData GetMobileSchedule() = 0;
    virtual Zel::Model::TransmitModeData GetMobileTransmitMode() = 0;
    virtual uint32_t GetNextScheduledTransmitTime() = 0;
    virtual Zel::Model::RepeaterOperationalMode GetRepeaterOperationalMode() = 0;
    virtual std::shared_ptr<IO::Stream> GetRFPATable() = 0;
    virtual Zel::Model::RFStats GetRFStats() = 0;
    virtual std::shared_ptr<IO::Stream> GetRFVolitileConfigRegisters() = 0;
    virtual Zel::Model::RSSIandLinkData GetRSSI() = 0;
    virtual uint32_t GetSleepModeTime() = 0;
    virtual uint8_t GetTemperature() = 0;
    virtual uint16_t GetTransmitTimeSlot() = 0;
    virtual SetResponse ForceNetworkTransmit() = 0;
    virtual SetResponse RunFCCTest(const Zel::Model::FCCTestData& value) = 0;
    virtual SetResponse RunLowPowerTest(uint8_t value) = 0;
    virtual SetResponse RunReceiveTest(const Zel::Model::ReceiveTestData& value) = 0;
    virtual SetResponse RunTransmissionTest(const Zel::Model::TransmissionTest& value) = 0;
    virtual SetResponse SetCoverTamperSetting(uint8_t value) = 0;
    virtual SetResponse SetFixedPowerLevel(uint8_t value) = 0;
    virtual SetResponse SetFrequencyCalibration(uint8_t value) = 0;
    virtual SetResponse SetLocation(const GPSCoordinates& loc) = 0;
    virtual SetResponse SetMobilePowerLevel(uint8_t value) = 0;
    virtual SetResponse SetMobileSchedule(const Zel::Model::MobileScheduleData& data) = 0;
    virtual SetResponse SetMobileTransmitMode(const Zel::Model::TransmitModeData& value) = 0;
    virtual SetResponse SetNarrowbandPowerLevel(uint8_t value) = 0;
    // The address is 16 bits wide, against 32 for GetFlash, so it reaches 0 to 65,535. A wider
    // number passed as the value is narrowed: 0x1234 arrives as 0x34.
    virtual SetResponse SetRAMByte(uint16_t address, uint8_t value) = 0;
    virtual SetResponse SetRAMWord(uint16_t address, uint16_t value) = 0;
    virtual SetResponse SetRepeaterOperationalMode(Zel::Model::RepeaterOperationalMode value) = 0;
    // Takes bytes although GetRFPATable returns a stream, so writing a table back means reading
    // the stream out first. SetRFConfigRegisters accepts the stream directly.
    virtual SetResponse SetRFPATable(std::span<const uint8_t> value) = 0;
    virtual SetResponse SetRFStats(const Zel::Model::RFStats& value) = 0;
    virtual SetResponse SetRFVolitileConfigRegisters(std::span<const uint8_t> value) = 0;
    virtual SetResponse SetSerialNumber(Unit unit, uint32_t serialNumber) = 0;
    virtual SetResponse SetTransmitTimeSlot(uint16_t transmitTimeSlot) = 0;
    virtual SetResponse StartCommunicationTestMode(const Zel::Model::CommunicationTestModeData& value) = 0;
    virtual SetResponse StartFlowRateStudy() = 0;
    // The endpoint drops its history on passing through sleep mode; the unit
    // is not used.
    virtual SetResponse ClearIntervalHistory(Unit unit) = 0;
    // The 16-bit fileSize caps an image at 65,535 bytes. The image data is not passed here but
    // through ProgramBlock.
    virtual SetResponse EnterBootloader(uint16_t fileSize, uint32_t password, uint16_t version,
                                        uint32_t fileChecksum) = 0;
    virtual uint32_t GetCurrentReading(Unit unit) = 0;
    // UTC.
    virtual DateTime GetCurrentTime() = 0;
    // Returned through the base class, so a derived status keeps its own fields and its own Format
    // for a later SetExtendedStatus.
    virtual std::shared_ptr<Status> GetExtendedStatus(Unit unit) = 0;
    virtual Zel::Model::FirmwareVersion GetFirmwareVersion() = 0;
    virtual uint32_t GetForceMeterRead(Unit unit) = 0;
    // Raw blocks 0 up to the last one that `days` (-1: all the endpoint
    // holds) of `interval`-minute reads need; FormatReadings completes them.
    virtual std::vector<Zel::Model::HistoryBlock> GetIntervalHistory(Unit unit, int32_t days, uint16_t interval) = 0;
    // As above, reporting a step per block; none when cancelled through the reporter.
    virtual std::optional<std::vector<Zel::Model::HistoryBlock>> GetIntervalHistory(
        Unit unit, int32_t days, uint16_t interval, Services::IProgressReporter& reporter) = 0;
    virtual OperatingMode GetOperatingMode() = 0;
    // An endpoint may report 0, which GetIntervalHistory rejects, so look at the value before
    // passing it on.
    virtual uint8_t GetProfileInterval() = 0;
    virtual uint32_t GetSerialNumber(Unit unit) = 0;
    virtual SetResponse ProgramBlock(std::span<const uint8_t> data) = 0;
    virtual SetResponse SetCurrentReading(Unit unit, uint32_t curentReading) = 0;
    virtual SetResponse SetCurrentTime(const DateTime& time) = 0;
    // Writes the status's fields back into its bytes first.
    virtual SetResponse SetExtendedStatus(Status& data, Unit unit) = 0;
    // Setting SleepMode costs the endpoint its history; ClearIntervalHistory relies on exactly
    // that.
    virtual SetResponse SetOperatingMode(OperatingMode mode) = 0;
    virtual SetResponse SetProfileInterval(uint8_t interval) = 0;
};

}  // namespace Varnok::Communication::Teskar
