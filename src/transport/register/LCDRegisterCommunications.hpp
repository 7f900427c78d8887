#pragma once
#include <cstdint>
#include <memory>

#include "core/services/Clock.hpp"
#include "transport/ISuspendedCommunications.hpp"
#include "transport/register/ILCDRegisterCommunications.hpp"

namespace Varnok::Communication::LCDRegister::IR {

// The register over the infrared head. Owns its channel.
class LCDRegisterCommunications final : public ILCDRegisterCommunications {
public:
    // The register stays awake this long after it last spoke.
    static constexpr int32_t WakeupDelayMilliseconds = 1000;

    // Installs an LCDWakeUpSender on coms, then sets its wake-up delay.
    // Every exchange pauses and waits on the clock.
    explicit LCDRegisterCommunications(std::shared_ptr<ISuspendedCommunications> coms,
                                       Services::IClock& clock = Services::SystemClock::Instance());
    // Disposes the channel, as Dispose() does.
    ~LCDRegisterCommunications() override;
    LCDRegisterCommunications(const LCDRegisterCommunications&) = delete;
    LCDRegisterCommunications& operator=(const LCDRegisterCommunications&) = delete;

    // The channel the block commands are built on; null once disposed.
    const std::shared_ptr<ISuspendedCommunications>& Coms() const { return coms_; }
    Services::IClock& Clock() const { return *clock_; }

    Model::AlarmConfiguration GetAlarmConfiguration() override;
    Model::ManufacturingInformation GetManufacturingInformation() override;
    Model::MeterConfiguration GetMeterConfiguration() override;
    Model::MeterReading GetMeterReading() override;
    Model::OutputDefinition GetOutputDefinition() override;
    Model::MagneticTamperSet GetMagneticTamperSet() override;
    Model::SensorLevels GetSensorLevel() override;

    Model::ProgramResponse SetAlarmConfiguration(const Model::AlarmConfiguration& data) override;
    Model::ProgramResponse SetManufacturingInformation(const Model::ManufacturingInformation& data) override;
    Model::ProgramResponse SetMeterConfiguration(const Model::MeterConfiguration& data) override;
    Model::ProgramResponse SetMeterReading(const Model::MeterReading& data) override;
    Model::ProgramResponse SetOutputDefinition(const Model::OutputDefinition& data) override;
    Model::ProgramResponse SetMagneticTamperSet(const Model::MagneticTamperSet& data) override;

    // The first call disposes the channel (errors ignored) and forgets it;
    // operations afterwards fail with ObjectDisposedException.
    void Dispose() override;

private:
    ISuspendedCommunications& Channel() const;

    std::shared_ptr<ISuspendedCommunications> coms_;
    Services::IClock* clock_;
};

}  // namespace Varnok::Communication::LCDRegister::IR
