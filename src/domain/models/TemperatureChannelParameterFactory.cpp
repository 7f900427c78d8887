/*
 * Formats one temperature reading as a parameter in the Kavlo group, named by its channel number.
 */
#include "domain/models/TemperatureChannelParameterFactory.hpp"

#include <fmt/format.h>

#include "domain/vocabulary/Parameters.hpp"

namespace Varnok::Ostrel::Models {

std::shared_ptr<Model::SingleDeviceParameter> TemperatureChannelParameterFactory::ResponseParameter(
    const Pelagon::Model::TemperatureChannelModel& channel) {
    // Both optionals are dereferenced below, so they must be tested here first.
    if (!channel.ChannelId || !channel.ValueFloat || !channel.ValueIsValid()) return nullptr;
    auto parameter = std::make_shared<Model::SingleDeviceParameter>();
    parameter->Name =
        std::string(*channel.ChannelId == 0 ? Parameters::KavloTemperatureFluid : Parameters::KavloTemperatureAir);
    parameter->SetGroupAndOrder(Model::GroupAndOrder::Kavlo);
    parameter->ValueType = "string";
    // A value of 21.46 becomes "21.5" plus a space and the unit; without a unit the space stays.
    parameter->Value = fmt::format("{:.1f} {}", *channel.ValueFloat, channel.UnitAbbreviation().value_or(""));
    return parameter;
}

}  // namespace Varnok::Ostrel::Models
