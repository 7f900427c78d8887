#pragma once
// The valve parameters of the endpoint read, built from the valve's own report
// and from the endpoint's host status.
#include "domain/models/ModelParameters.hpp"
#include "platform/model/ValveModels.hpp"

namespace Varnok::Ostrel::Models {

// Every parameter is of the group Valve; each is none when the model lacks what it shows.
class ValveReportedParametersParameterFactory {
public:
    explicit ValveReportedParametersParameterFactory(const Pelagon::Model::ValveReportedParametersModel& model)
        : Model(model) {}

    ParameterPtr DeviceID() const;
    ParameterPtr FirmwareVersions() const;
    ParameterPtr Position() const;
    ParameterPtr OperatingMode() const;
    ParameterPtr CustomStatus() const;
    ParameterPtr BatteryLife() const;
    ParameterPtr LastMovementTime() const;

    const Pelagon::Model::ValveReportedParametersModel& Model;
};

class ValveHostStatusParameterFactory {
public:
    explicit ValveHostStatusParameterFactory(const Pelagon::Model::ValveHostStatusModel& model) : Model(model) {}

    // Always a parameter; without a host status it has no value.
    ParameterPtr ValveHostStatus() const;

    const Pelagon::Model::ValveHostStatusModel& Model;
};

inline ValveReportedParametersParameterFactory ParametersOf(const Pelagon::Model::ValveReportedParametersModel& model) {
    return ValveReportedParametersParameterFactory(model);
}
inline ValveHostStatusParameterFactory ParametersOf(const Pelagon::Model::ValveHostStatusModel& model) {
    return ValveHostStatusParameterFactory(model);
}

}  // namespace Varnok::Ostrel::Models
