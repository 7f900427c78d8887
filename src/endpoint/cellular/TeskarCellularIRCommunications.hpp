#pragma once
// The cellular endpoint over the infrared head: every operation is one
// exchange of its own message type, except the interval history (a count,
// then blocks of records) and the firmware update.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/DateTime.hpp"
#include "core/Error.hpp"
#include "core/collections/LazyDictionary.hpp"
#include "core/io/Stream.hpp"
#include "core/services/Clock.hpp"
#include "core/services/IProgressReporter.hpp"
#include "core/services/ISettingsProvider.hpp"
#include "endpoint/cellular/CellularCommandSender.hpp"
#include "endpoint/cellular/CellularExtendedStatus.hpp"
#include "endpoint/cellular/CellularRecords.hpp"
#include "endpoint/cellular/LazySequence.hpp"
#include "endpoint/cellular/ParsedEncoderRead.hpp"
#include "endpoint/cellular/StringStatusReceiver.hpp"
#include "endpoint/cellular/TeskarCellularProfileRead.hpp"
#include "endpoint/common/GPSCoordinates.hpp"
#include "endpoint/zel/ir/OperatingMode.hpp"
#include "endpoint/zel/ir/Unit.hpp"
#include "transport/ISuspendedCommunications.hpp"

namespace Varnok::Communication::Teskar::Firmware {
class BootloaderFile;
}

namespace Varnok::Communication::Teskar::Cellular {

using ModemProperties = Collections::LazyDictionary<std::string, std::string>;

class TeskarCellularIRCommunications : public CellularCommandSender {
public:
    static constexpr int32_t WakeupDelayMilliseconds = 500;
    static constexpr std::size_t SerialNumberLength = 14;
    static constexpr uint8_t HistoryBlockSize = 42;
    static constexpr int32_t AllDays = -1;
    static constexpr int32_t DefaultBlockSize = 1024;
    static constexpr Services::Milliseconds RestartWait{35000};

    // Shares the channel with the caller, who keeps it (Dispose does not close
    // it). Installs the null wake-up sender and a 500 ms wake-up delay.
    // `settings` holds the key salt that SetSerialNumber needs; without it
    // only SetSerialNumber fails.
    TeskarCellularIRCommunications(std::shared_ptr<ISuspendedCommunications> comLayer,
                                   std::shared_ptr<Services::ISettingsProvider> settings = nullptr,
                                   Services::IClock& clock = Services::SystemClock::Instance());
    ~TeskarCellularIRCommunications() override = default;

    bool Disposed() const { return disposed_; }
    // Later operations fail as on a disposed object; the channel stays open.
    void Dispose() { disposed_ = true; }

    std::string GetFirmwareVersion();
    DateTime GetCurrentTime();
    SetResponse SetCurrentTime(const DateTime& value);
    std::string GetSerialNumber(Unit unit);
    SetResponse SetSerialNumber(Unit unit, std::string_view serialNumber);
    TransmitTimings GetTransmitTimings();
    SetResponse SetTransmitTimings(const TransmitTimings& value);
    ProfileTimings GetProfileTimings();
    SetResponse SetProfileTimings(const ProfileTimings& value);
    uint32_t GetRuntime();
    std::string GetHardwareVersion();
    SetResponse SetHardwareVersion(std::string_view value);
    uint32_t GetProductCode();
    uint32_t GetCurrentReading(Unit unit);
    SetResponse SetCurrentReading(Unit unit, uint32_t curentReading);
    ParsedEncoderRead GetFullEncoderMessage(Unit unit);
    std::shared_ptr<CellularExtendedStatus> GetExtendedStatus(Unit unit);
    ChannelConfiguration GetChannelConfiguration(Unit unit);
    SetResponse SetAdaptorType(Unit unit, uint8_t adaptorType);
    EncoderConfiguration GetEncoderConfiguration(Unit unit);
    GPSCoordinates GetGPSCoordinates();
    SetResponse SetGPSCoordinates(const GPSCoordinates& value);
    OperatingMode GetOperatingMode();
    SetResponse SetOperatingMode(OperatingMode value);
    Cellular::NetworkType GetNetworkType();
    SetResponse SetNetworkType(Cellular::NetworkType value);
    ModemHostConfiguration GetModemHostConfiguration();
    SetResponse SetModemHostConfiguration(const ModemHostConfiguration& value);
    // Lines "key:value"; a missing key reads as the empty text.
    ModemProperties GetModemProperties();
    SetResponse TurnModemOn();
    std::string GetModemIdentifier();
    std::string GetSIMCardIdentifier();
    SetResponse Provision(std::string_view modemId, std::string_view mdn, std::string_view min);
    SetResponse ChangeContinualTransmitMode(ContinualTransmitMode state);
    SetResponse RunModemTest();
    SetResponse RunEEPROMTest();
    SetResponse ChangeLED(bool state);
    ResetType GetResetCause();
    uint16_t GetVWVoltage();
    SetResponse ChangePowerRail(CellularPowerRail rail, bool state);
    BatteryInfo GetBatteryInfo();
    SetResponse SetBatteryType(BatteryType type);
    int16_t GetTemperature();
    SetResponse ResetBatteryStatistics();
    DateTime GetNextScheduledTransmitTime();
    DateTime GetSleepModeTime();
    uint32_t ForceRead(Unit unit);
    // Writes the request without waiting; the receiver follows the modem's
    // progress (texts of type 0x22) to its end (a reply of type 0x62).
    StringStatusReceiver ForceNetworkTransmit();
    std::string GetBootloaderVersion();
    uint8_t GetRamByte(uint16_t address);
    uint16_t GetRamWord(uint16_t address);
    SetResponse SetRam(uint16_t address, uint8_t value);
    SetResponse SetRam(uint16_t address, uint16_t value);
    std::vector<uint8_t> GetFlashRange(uint32_t address, uint8_t length);
    SetResponse Reset();
    SetResponse ChangePowerState(LowPowerTestType type, uint16_t timeout);
    SetResponse BootloadAbort();
    SetResponse ClearIntervalHistory(Unit unit);

    // Nothing is sent until the sequence is iterated. With `days` other than
    // -1 at most days * (1440 / interval) records; an interval of 0 or above
    // 1440 minutes is then refused here. The facade and the reporter must
    // outlive the sequence.
    LazySequence<TeskarCellularProfileRead> GetIntervalHistory(Unit unit, int32_t days, uint16_t interval);
    LazySequence<TeskarCellularProfileRead> GetIntervalHistory(Unit unit, int32_t days, uint16_t interval,
                                                               Services::IProgressReporter& reporter);

    // Firmware update: problems go into `errors` (time-outs and refusals);
    // other failures reach the caller.
    void Bootload(uint32_t productCode, std::string_view firmwareVersion, uint32_t fileCrc,
                  std::span<const uint8_t> hash, IO::Stream& image, Services::IProgressReporter& reporter,
                  std::vector<Error>& errors, int32_t blockSize);
    void Bootload(const Firmware::BootloaderFile& file, Services::IProgressReporter& reporter,
                  std::vector<Error>& errors, int32_t blockSize);
    void Bootload(const Firmware::BootloaderFile& file, Services::IProgressReporter& reporter,
                  std::vector<Error>& errors);
    // CRC-32 ("Cellular") and MD5 of the whole image; Ok or CommandFailed.
    SetResponse Bootload(uint32_t productCode, std::string_view firmwareVersion, IO::Stream& image);

protected:
    std::shared_ptr<IO::Stream> Exchange(uint8_t messageType, const PayloadWriter& buildPayload, int32_t retries,
                                         int32_t readAttempts, std::optional<Secret> secret) override;

private:
    static constexpr int32_t MinutesPerDay = 1440;

    void ThrowIfDisposed() const;
    // `keep` holds what the sequence must keep alive (a reporter of its own).
    LazySequence<TeskarCellularProfileRead> HistorySequence(Unit unit, int32_t days, uint16_t interval,
                                                            Services::IProgressReporter& reporter,
                                                            std::shared_ptr<void> keep);

    std::shared_ptr<ISuspendedCommunications> comLayer_;
    std::shared_ptr<Services::ISettingsProvider> settings_;
    bool disposed_ = false;
};

}  // namespace Varnok::Communication::Teskar::Cellular
