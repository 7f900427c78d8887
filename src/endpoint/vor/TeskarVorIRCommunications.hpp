#pragma once
// The Vor endpoint over the infrared head: an identity read, a radio pause,
// the profile download and reads and writes of the endpoint's memory.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/DateTime.hpp"
#include "core/services/Clock.hpp"
#include "core/services/ISettingsProvider.hpp"
#include "core/services/ITimeProvider.hpp"
#include "endpoint/common/OwnedChannel.hpp"
#include "endpoint/vor/ITeskarVorIRCommunications.hpp"
#include "endpoint/vor/VorFrames.hpp"
#include "transport/ISuspendedCommunications.hpp"
#include "transport/frames/ReceivedFrame.hpp"

namespace Varnok::Communication::Teskar::Vor {

class TeskarVorIRCommunications : public ITeskarVorIRCommunications {
public:
    static constexpr int32_t WakeupDelayMilliseconds = 1000;
    static constexpr int32_t IdentityReplyLength = 12;
    static constexpr int32_t ProfileHeaderReplyLength = 7;
    static constexpr int32_t RepairRounds = 5;

    // Takes the channel over (disposed with the facade), installs the Vor
    // wake-up sender, which signs on with the settings' word and master key,
    // and sets the wake-up delay. "Now" for the profile read comes from
    // `time` (the system's UTC clock when none).
    TeskarVorIRCommunications(std::shared_ptr<ISuspendedCommunications> comLayer,
                              std::shared_ptr<Services::ISettingsProvider> settings,
                              Services::IClock& clock = Services::SystemClock::Instance(),
                              std::shared_ptr<const Services::ITimeProvider> time = nullptr);
    ~TeskarVorIRCommunications() override = default;
    TeskarVorIRCommunications(const TeskarVorIRCommunications&) = delete;
    TeskarVorIRCommunications& operator=(const TeskarVorIRCommunications&) = delete;

    bool Disposed() const { return channel_.Released(); }

    OperatingMode GetOperatingMode(EndpointType endpointType, uint32_t serialNumber) override;
    bool GetProfilingAbility() override;
    uint16_t GetProfileInterval() override;
    VorProfileReads GetProfileReads(int32_t days, uint16_t interval, int32_t rollOver) override;
    // An interval of 0, a roll-over below 1 or days below -1 fail with an
    // argument error before anything is sent. The status byte's wrap bit,
    // cleared for the first part of a wrapped read, is restored, read back
    // and written once more if need be; a restore that does not hold is an
    // error. What came back is returned with a status saying whether it is
    // all of it.
    VorProfileReads GetProfileReads(int32_t days, uint16_t interval, int32_t rollOver,
                                    Services::IProgressReporter& reporter) override;
    uint16_t GetProfileReadsCount() override;
    uint32_t GetReading(EndpointType endpointType) override;
    uint8_t GetReadingRatioDenominator() override;
    uint8_t GetReadingRatioNumerator() override;
    uint32_t GetReadingRollover() override;
    // Serials below 10,000,000 are of the 70 million range.
    uint32_t GetSerialNumber(EndpointType endpointType) override;
    std::shared_ptr<VorStatus> GetStatus() override;
    void PauseRadio() override;
    void SetProfileInterval(uint16_t interval) override;
    void SetReading(uint32_t reading, EndpointType endpointType) override;
    void SetReadingRatioDenominator(uint8_t denominator) override;
    void SetReadingRatioNumerator(uint8_t numerator) override;
    void SetReadingRollover(uint32_t rollover) override;
    void SetStatus(uint8_t status) override;
    void StartRadio() override;
    void StartHighPower(int32_t minutes) override;
    void StopRadio() override;

    // ---- the steps of the profile read ----
    static uint16_t GetProfileStartingReadInFrame(std::span<const uint8_t> frame);
    static bool GetProfileCRCCheck(std::span<const uint8_t> frame);
    static int32_t GetProfileFrameLength(std::span<const uint8_t> frame);
    // Asks for `readsToGet` reads from `startingRead` on; its own reply is read
    // and dropped. A failed exchange is reported as its error.
    void StartVorProfileDownload(uint16_t startingRead, uint16_t readsToGet);
    std::vector<TeskarProfileRead> CaptureProfileReads(uint16_t start, uint16_t number, uint16_t interval,
                                                       int32_t rollover, Services::IProgressReporter& reporter,
                                                       const DateTime& timeBase);
    std::vector<TeskarProfileRead> CaptureProfileReads(uint16_t start, uint16_t number, uint16_t interval,
                                                       int32_t rollover, Services::IProgressReporter& reporter,
                                                       bool restartOnTotalFailure, const DateTime& timeBase);
    std::vector<TeskarProfileRead> CaptureProfileReads(uint16_t start, uint16_t number, uint16_t interval,
                                                       int32_t rollover, Services::IProgressReporter& reporter,
                                                       bool restartOnTotalFailure, int32_t indexOffset,
                                                       const DateTime& timeBase);
    static std::vector<TeskarProfileRead> ParseVorProfileFrame(std::span<const uint8_t> frame, uint16_t interval,
                                                               const DateTime& timeBase, int32_t rollOver);
    static std::vector<TeskarProfileRead> ParseVorProfileFrame(std::span<const uint8_t> frame, uint16_t interval,
                                                               const DateTime& timeBase, int32_t rollOver,
                                                               int32_t indexOffset);

    // Releases the channel early (its errors are swallowed); later operations
    // fail as on a disposed object.
    void Dispose() override;

private:
    struct Capture {
        std::vector<TeskarProfileRead> Reads;
        bool Complete = false;
    };

    ISuspendedCommunications& Channel() const;
    std::vector<uint8_t> Identity();
    Capture CaptureCore(uint16_t start, uint16_t number, uint16_t interval, int32_t rollover,
                        Services::IProgressReporter& reporter, bool restartOnTotalFailure, int32_t indexOffset,
                        const DateTime& timeBase);
    // One frame of a download as the session read it: checked, or Bad for
    // one that failed its CRC; none when the channel has no more.
    using ProfileFrame = Communication::Frames::Received<VorReply>;
    std::optional<ProfileFrame> ReadFrame();
    void RestoreStatus(uint8_t status);

    OwnedChannel channel_;
    Services::IClock* clock_;
    std::shared_ptr<const Services::ITimeProvider> time_;
};

}  // namespace Varnok::Communication::Teskar::Vor
