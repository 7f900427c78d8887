#pragma once
// A snapshot of the data blocks of an encoder register with display, taken
// once while the register is awake.
#include <optional>

#include "transport/register/ILCDRegisterCommunications.hpp"
#include "viewmodel/response/JsonForm.hpp"

namespace Varnok::Ostrel::ViewModel {

class DrissellcdData {
public:
    // The argument by which a caller asks for the alarms-only snapshot.
    static constexpr bool OnlyAlarms = true;

    DrissellcdData() = default;
    // Reads the alarm configuration, then (unless getOnlyAlarms) the other six
    // blocks in declaration order; a failing read reaches the caller.
    explicit DrissellcdData(Varnok::Communication::LCDRegister::ILCDRegisterCommunications& comms, bool getOnlyAlarms = false);

    std::optional<Varnok::Communication::LCDRegister::Model::AlarmConfiguration> AlarmConfiguration;
    std::optional<Varnok::Communication::LCDRegister::Model::MagneticTamperSet> MagneticTamperSet;
    std::optional<Varnok::Communication::LCDRegister::Model::ManufacturingInformation> ManufacturingInformation;
    std::optional<Varnok::Communication::LCDRegister::Model::MeterConfiguration> MeterConfiguration;
    std::optional<Varnok::Communication::LCDRegister::Model::MeterReading> MeterReading;
    std::optional<Varnok::Communication::LCDRegister::Model::OutputDefinition> OutputDefinition;
    std::optional<Varnok::Communication::LCDRegister::Model::SensorLevels> SensorLevels;

    // Each block as an object of its properties, null while not read.
    JsonValue ToJson(const JsonForm& form) const;
};

}  // namespace Varnok::Ostrel::ViewModel
