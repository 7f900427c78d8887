#pragma once
// The current-device-time parameter of an endpoint read.
#include "domain/models/ModelParameters.hpp"
#include "platform/model/CalendarTimeModels.hpp"

namespace Varnok::Ostrel::Models {

// None when the model holds no time; the value is the UTC time in the form "O".
ParameterPtr EndpointCalendarTimeParameter(const Pelagon::Model::CalendarTimeModel& model);

}  // namespace Varnok::Ostrel::Models
