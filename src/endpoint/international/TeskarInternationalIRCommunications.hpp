#pragma once
// The international endpoint over the infrared head: every operation is one
// Zel command object over the facade's channel, the extended status decoded
// as the international layouts.
#include <cstdint>
#include <memory>

#include "core/services/Clock.hpp"
#include "endpoint/common/OwnedChannel.hpp"
#include "endpoint/international/ITeskarInternationalIRCommunications.hpp"
#include "transport/ISuspendedCommunications.hpp"

namespace Varnok::Communication::Teskar::International {

class TeskarInternationalIRCommunications final : public ITeskarInternationalIRCommunications {
public:
    static constexpr int32_t WakeupDelayMilliseconds = 500;
    // What days -1 ("everything") stands for.
    static constexpr int32_t AllDays = 65535;
    // The index of the last block of the first-generation history command.
    static constexpr int32_t LastBlock = 89;

    // Takes the channel over, installs the Zel wake-up sender on it and sets
    // its wake-up delay.
    explicit TeskarInternationalIRCommunications(std::shared_ptr<ISuspendedCommunications> comLayer,
                                                 Services::IClock& clock = Services::SystemClock::Instance());
    ~TeskarInternationalIRCommunications() override = default;
    TeskarInternationalIRCommunications(const TeskarInternationalIRCommunications&) = delete;
    TeskarInternationalIRCommunications& operator=(const TeskarInternationalIRCommunications&) = delete;

    bool Disposed() const { return channel_.Released(); }

    DateTime GetCurrentTime() override;
    SetResponse SetCurrentTime(const DateTime& time) override;
    uint32_t GetCurrentReading(Unit unit) override;
    SetResponse SetCurrentReading(Unit unit, uint32_t reading) override;
    OperatingMode GetOperatingMode() override;
    SetResponse SetOperatingMode(OperatingMode mode) override;
    uint8_t GetProfileInterval() override;
    SetResponse SetProfileInterval(uint8_t interval) override;
    Zel::Model::FirmwareVersion GetFirmwareVersion() override;
    uint32_t GetSerialNumber(Unit unit) override;
    uint32_t GetForceMeterRead(Unit unit) override;
    SetResponse EnterBootloader(uint16_t fileSize, uint32_t password, uint16_t version, uint32_t fileChecksum) override;
    SetResponse ProgramBlock(std::span<const uint8_t> data) override;
    std::shared_ptr<Status> GetExtendedStatus(Unit unit) override;
    SetResponse SetExtendedStatus(Status& status, Unit unit) override;
    // Through sleep mode and back (to mobile mode when it was asleep).
    SetResponse ClearIntervalHistory() override;
    std::optional<std::vector<Zel::Model::HistoryBlock>> GetIntervalHistory(Unit unit, int32_t days,
                                                                            uint16_t interval) override;
    // Blocks 0 to the last that `days` of `interval`-minute reads need (89 at
    // most). An interval of 0 or days below -1 fail with an argument error
    // before anything is sent.
    std::optional<std::vector<Zel::Model::HistoryBlock>> GetIntervalHistory(
        Unit unit, int32_t days, uint16_t interval, Services::IProgressReporter& reporter) override;

    void Dispose() override;

private:
    ISuspendedCommunications& Channel() const;

    OwnedChannel channel_;
    Services::IClock* clock_;
};

}  // namespace Varnok::Communication::Teskar::International
