#pragma once
// The displayed operating-mode parameters of the endpoint and meter reads.
#include "domain/models/ModelParameters.hpp"
#include "platform/model/OperatingModeModel.hpp"

namespace Varnok::Ostrel::Models {

// None when the model holds no mode.
ParameterPtr EndpointOperatingModeParameter(const Pelagon::Model::OperatingModeModel& model);
ParameterPtr MeterOperatingModeParameter(const Pelagon::Model::OperatingModeModel& model);

}  // namespace Varnok::Ostrel::Models
