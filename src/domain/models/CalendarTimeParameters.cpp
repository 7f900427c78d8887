/*
 * Wraps an endpoint's clock reading as a parameter in the Endpoint group, or returns null when no
 * time was read.
 */
#include "domain/models/CalendarTimeParameters.hpp"

#include "domain/vocabulary/Parameters.hpp"

namespace Varnok::Ostrel::Models {

ParameterPtr EndpointCalendarTimeParameter(const Pelagon::Model::CalendarTimeModel& model) {
    if (!model.CalendarTime) return nullptr;
    auto parameter =
        StringParameter(Model::GroupAndOrder::Endpoint, Parameters::EndpointCurrentDeviceTime, model.DateTimeUtcText());
    // Replaces the default "string" set by StringParameter.
    parameter->ValueType = "date-time";
    return parameter;
}

}  // namespace Varnok::Ostrel::Models
