/*
 * Declares the register's operations apart from the channel that carries them, so callers can
 * depend on this interface alone. Each call handles one whole data block, and changing a single
 * field means getting the record, altering it and setting it again.
 */
#pragma once
#include "core/IDisposable.hpp"
#include "transport/register/AlarmConfiguration.hpp"
#include "transport/register/MagneticTamperSet.hpp"
#include "transport/register/ManufacturingInformation.hpp"
#include "transport/register/MeterConfiguration.hpp"
#include "transport/register/MeterReading.hpp"
#include "transport/register/OutputDefinition.hpp"
#include "transport/register/ProgramResponse.hpp"
#include "transport/register/SensorLevels.hpp"

namespace Varnok::Communication::LCDRegister {

// The encoder register with display: one read and (but for the sensor levels)
// one write per data block. A write's outcome is returned, not raised.
class ILCDRegisterCommunications : public IDisposable {
public:
    // Virtual through the base, so deleting through this interface runs the implementation's
    // destructor, which disposes its channel.
    ~ILCDRegisterCommunications() override = default;

    virtual Model::AlarmConfiguration GetAlarmConfiguration() = 0;
    virtual Model::ManufacturingInformation GetManufacturingInformation() = 0;
    virtual Model::MeterConfiguration GetMeterConfiguration() = 0;
    virtual Model::MeterReading GetMeterReading() = 0;
    virtual Model::OutputDefinition GetOutputDefinition() = 0;
    virtual Model::MagneticTamperSet GetMagneticTamperSet() = 0;
    // The one block without a setter below.
    virtual Model::SensorLevels GetSensorLevel() = 0;

    // A returned value means the register answered. In LCDCommand a reply of the wrong type or
    // without an outcome byte still throws, so callers of any setter have both cases to handle.
    virtual Model::ProgramResponse SetAlarmConfiguration(const Model::AlarmConfiguration& data) = 0;
    virtual Model::ProgramResponse SetManufacturingInformation(const Model::ManufacturingInformation& data) = 0;
    virtual Model::ProgramResponse SetMeterConfiguration(const Model::MeterConfiguration& data) = 0;
    virtual Model::ProgramResponse SetMeterReading(const Model::MeterReading& data) = 0;
    virtual Model::ProgramResponse SetOutputDefinition(const Model::OutputDefinition& data) = 0;
    virtual Model::ProgramResponse SetMagneticTamperSet(const Model::MagneticTamperSet& data) = 0;
};

}  // namespace Varnok::Communication::LCDRegister
