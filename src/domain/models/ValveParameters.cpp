/*
 * Builds the valve parameters shown for an endpoint read. Each method first checks that its part
 * of the model is present, then passes the text either to Shown, which drops blank text, or
 * straight to ValveParameter, which always returns a parameter. Both factories only refer to their
 * model, which must outlive them.
 */
#include "domain/models/ValveParameters.hpp"

#include <fmt/format.h>

#include "domain/vocabulary/Parameters.hpp"

namespace Varnok::Ostrel::Models {

namespace {

ParameterPtr ValveParameter(std::string_view name, std::optional<std::string> value,
                            std::string_view valueType = "string") {
    auto parameter = StringParameter(Ostrel::Model::GroupAndOrder::Valve, name, std::move(value));
    // Overwrites the "string" type that StringParameter set by default.
    parameter->ValueType = std::string(valueType);
    return parameter;
}

// A parameter only for a value that is not blank.
ParameterPtr Shown(std::string_view name, const std::optional<std::string>& value,
                   std::string_view valueType = "string") {
    // Returning null here lets callers pass on a model's text without testing it for blanks
    // themselves.
    if (IsBlank(value)) return nullptr;
    return ValveParameter(name, value, valueType);
}

}  // namespace

ParameterPtr ValveReportedParametersParameterFactory::DeviceID() const {
    // The outer optional must be tested before the serial number inside it; a formatted number is
    // never blank, so Shown is not needed.
    if (!Model.DeviceId || !Model.DeviceId->SerialNumber) return nullptr;
    return ValveParameter(Parameters::ValveDeviceId, fmt::format("{}", *Model.DeviceId->SerialNumber));
}

ParameterPtr ValveReportedParametersParameterFactory::FirmwareVersions() const {
    if (!Model.FirmwareVersion || !Model.FirmwareVersion->ArmVersion) return nullptr;
    return Shown(Parameters::DeviceFirmwareVersion, Model.FirmwareVersion->ArmVersion->Version());
}

ParameterPtr ValveReportedParametersParameterFactory::Position() const {
    if (!Model.ValvePositionPercentage) return nullptr;
    return Shown(Parameters::ValvePosition, Model.ValvePositionPercentage->HumanizedPosition());
}

ParameterPtr ValveReportedParametersParameterFactory::OperatingMode() const {
    if (!Model.OperatingMode || !Model.OperatingMode->OperatingMode) return nullptr;
    // Goes past Shown, so once a mode is present the parameter is returned even if its text is
    // blank.
    return ValveParameter(Parameters::ValveOperatingMode, Model.OperatingMode->OperatingModeString());
}

ParameterPtr ValveReportedParametersParameterFactory::CustomStatus() const {
    if (!Model.CustomStatus) return nullptr;
    return Shown(Parameters::ValveStatus, Model.CustomStatus->ValveStatusString());
}

ParameterPtr ValveReportedParametersParameterFactory::BatteryLife() const {
    if (!Model.ValveDiagnostics) return nullptr;
    // Diagnostics may be present and still give no parameter, when the battery text is blank.
    return Shown(Parameters::ValveBatteryLife, Model.ValveDiagnostics->BatteryLife(), "battery-life");
}

ParameterPtr ValveReportedParametersParameterFactory::LastMovementTime() const {
    if (!Model.ValveDiagnostics) return nullptr;
    return Shown(Parameters::ValveLastMovementTime, Model.ValveDiagnostics->LastMovementFormatted(), "date-time");
}

ParameterPtr ValveHostStatusParameterFactory::ValveHostStatus() const {
    // No presence check and no Shown, so a caller gets a non-null parameter even when the text is
    // absent.
    return ValveParameter(Parameters::ValveStatus, Model.ValveHostStatusString());
}

}  // namespace Varnok::Ostrel::Models
