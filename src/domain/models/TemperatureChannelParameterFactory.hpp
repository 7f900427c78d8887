#pragma once
// The displayed parameter of a temperature channel: fluid for channel 0,
// ambient for any other, the value with one decimal and the unit.
#include <memory>

#include "domain/records/DeviceParameter.hpp"
#include "platform/model/TemperaturePressureModels.hpp"

namespace Varnok::Ostrel::Models {

struct TemperatureChannelParameterFactory {
    // None unless the channel has an id and a valid value.
    static std::shared_ptr<Model::SingleDeviceParameter> ResponseParameter(
        const Pelagon::Model::TemperatureChannelModel& channel);
};

}  // namespace Varnok::Ostrel::Models
