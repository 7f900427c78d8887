/*
 * Turns one operating-mode model into a parameter for the endpoint or for the meter; both depend
 * on the same stored mode but differ in group, name and text.
 */
#include "domain/models/OperatingModeParameters.hpp"

#include "domain/vocabulary/Parameters.hpp"

namespace Varnok::Ostrel::Models {

ParameterPtr EndpointOperatingModeParameter(const Pelagon::Model::OperatingModeModel& model) {
    if (!model.OperatingMode) return nullptr;
    return StringParameter(Model::GroupAndOrder::Endpoint, Parameters::EndpointOperatingMode,
                           model.EndpointOperatingModeString());
}

ParameterPtr MeterOperatingModeParameter(const Pelagon::Model::OperatingModeModel& model) {
    // Same test as for the endpoint, so one model gives both parameters or neither.
    if (!model.OperatingMode) return nullptr;
    return StringParameter(Model::GroupAndOrder::Kavlo, Parameters::KavloOperatingMode,
                           model.MeterOperatingModeString());
}

}  // namespace Varnok::Ostrel::Models
