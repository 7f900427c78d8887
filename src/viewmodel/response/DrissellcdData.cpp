/*
 * Reads a register's data blocks over the given communications and writes them as one JSON object.
 * The constructor does all the device traffic; ToJson works only on the stored optionals, so it
 * needs no further access to the register.
 */
#include "viewmodel/response/DrissellcdData.hpp"

#include <nlohmann/json.hpp>

namespace Varnok::Ostrel::ViewModel {

DrissellcdData::DrissellcdData(Communication::LCDRegister::ILCDRegisterCommunications& comms, bool getOnlyAlarms) {
    AlarmConfiguration = comms.GetAlarmConfiguration();
    // An alarms-only snapshot stops here. The other six optionals stay empty and come out as null,
    // so the JSON carries the same seven names either way.
    if (getOnlyAlarms) return;
    MagneticTamperSet = comms.GetMagneticTamperSet();
    ManufacturingInformation = comms.GetManufacturingInformation();
    MeterConfiguration = comms.GetMeterConfiguration();
    MeterReading = comms.GetMeterReading();
    OutputDefinition = comms.GetOutputDefinition();
    SensorLevels = comms.GetSensorLevel();
}

namespace {
template <class T>
JsonValue Block(const std::optional<T>& block) {
    return block ? block->ToJson() : JsonValue(nullptr);
}
}  // namespace

JsonValue DrissellcdData::ToJson(const JsonForm& form) const {
    JsonValue json = JsonValue::object();
    json[form.Name("AlarmConfiguration")] = Block(AlarmConfiguration);
    json[form.Name("MagneticTamperSet")] = Block(MagneticTamperSet);
    json[form.Name("ManufacturingInformation")] = Block(ManufacturingInformation);
    json[form.Name("MeterConfiguration")] = Block(MeterConfiguration);
    json[form.Name("MeterReading")] = Block(MeterReading);
    json[form.Name("OutputDefinition")] = Block(OutputDefinition);
    json[form.Name("SensorLevels")] = Block(SensorLevels);
    return json;
}

}  // namespace Varnok::Ostrel::ViewModel
