/*
 * Offers the register's operations over one owned channel. The constructor prepares the channel's
 * wake-up, and each operation then builds a short-lived command on it, runs a single Get or Set
 * and drops it. Every operation reaches the channel through Channel(), which is where use after
 * Dispose is caught. No block is cached, so each getter asks the register again.
 */
#include "transport/register/LCDRegisterCommunications.hpp"

#include <utility>

#include "core/Exceptions.hpp"
#include "core/ObjectExtensions.hpp"
#include "transport/register/AlarmConfigurationCommand.hpp"
#include "transport/register/LCDWakeUpSender.hpp"
#include "transport/register/MagneticTamperSetCommand.hpp"
#include "transport/register/ManufacturingInformationCommand.hpp"
#include "transport/register/MeterConfigurationCommand.hpp"
#include "transport/register/MeterReadingCommand.hpp"
#include "transport/register/OutputDefinitionCommand.hpp"
#include "transport/register/SensorLevelCommand.hpp"

namespace Varnok::Communication::LCDRegister::IR {

LCDRegisterCommunications::LCDRegisterCommunications(std::shared_ptr<ISuspendedCommunications> coms,
                                                     Services::IClock& clock)
    : coms_(std::move(coms)), clock_(&clock) {
    // Tested before the first use below. A throw here leaves no object, so the destructor does not
    // run.
    if (!coms_) throw ArgumentNullException("coms");
    // The sender shares this object's clock by address, so the clock has to outlive the channel's
    // use of it.
    coms_->SetWakeupSender(std::make_shared<LCDWakeUpSender>(*clock_));
    coms_->SetWakeupDelay(WakeupDelayMilliseconds);
}

// Does nothing more if Dispose was already called, as coms_ is null by then.
LCDRegisterCommunications::~LCDRegisterCommunications() { Dispose(); }

// Returns a reference that does not extend the channel's life; it is meant for the single call
// that asked for it.
ISuspendedCommunications& LCDRegisterCommunications::Channel() const {
    if (!coms_) throw ObjectDisposedException("LCDRegisterCommunications");
    return *coms_;
}

// The command is a temporary that lives until the end of the full expression, while coms_ keeps
// the channel alive. The other operations follow the same pattern.
Model::AlarmConfiguration LCDRegisterCommunications::GetAlarmConfiguration() {
    return AlarmConfigurationCommand(Channel(), *clock_).Get();
}
Model::ManufacturingInformation LCDRegisterCommunications::GetManufacturingInformation() {
    return ManufacturingInformationCommand(Channel(), *clock_).Get();
}
Model::MeterConfiguration LCDRegisterCommunications::GetMeterConfiguration() {
    return MeterConfigurationCommand(Channel(), *clock_).Get();
}
Model::MeterReading LCDRegisterCommunications::GetMeterReading() {
    return MeterReadingCommand(Channel(), *clock_).Get();
}
Model::OutputDefinition LCDRegisterCommunications::GetOutputDefinition() {
    return OutputDefinitionCommand(Channel(), *clock_).Get();
}
Model::MagneticTamperSet LCDRegisterCommunications::GetMagneticTamperSet() {
    return MagneticTamperSetCommand(Channel(), *clock_).Get();
}
Model::SensorLevels LCDRegisterCommunications::GetSensorLevel() { return SensorLevelCommand(Channel(), *clock_).Get(); }

// Passes data by reference through to the command, which writes it out before returning, so
// nothing here holds on to it.
Model::ProgramResponse LCDRegisterCommunications::SetAlarmConfiguration(const Model::AlarmConfiguration& data) {
    return AlarmConfigurationCommand(Channel(), *clock_).Set(data);
}
Model::ProgramResponse LCDRegisterCommunications::SetManufacturingInformation(
    const Model::ManufacturingInformation& data) {
    return ManufacturingInformationCommand(Channel(), *clock_).Set(data);
}
Model::ProgramResponse LCDRegisterCommunications::SetMeterConfiguration(const Model::MeterConfiguration& data) {
    return MeterConfigurationCommand(Channel(), *clock_).Set(data);
}
Model::ProgramResponse LCDRegisterCommunications::SetMeterReading(const Model::MeterReading& data) {
    return MeterReadingCommand(Channel(), *clock_).Set(data);
}
Model::ProgramResponse LCDRegisterCommunications::SetOutputDefinition(const Model::OutputDefinition& data) {
    return OutputDefinitionCommand(Channel(), *clock_).Set(data);
}
Model::ProgramResponse LCDRegisterCommunications::SetMagneticTamperSet(const Model::MagneticTamperSet& data) {
    return MagneticTamperSetCommand(Channel(), *clock_).Set(data);
}

void LCDRegisterCommunications::Dispose() {
    if (!coms_) return;
    // The member is emptied before the channel is disposed, so a call that comes back here
    // meanwhile finds null and returns. The local pointer keeps the channel alive until disposal
    // is done.
    auto coms = std::move(coms_);
    coms_.reset();
    ObjectExtensions::SafeDispose(coms);
}

}  // namespace Varnok::Communication::LCDRegister::IR
