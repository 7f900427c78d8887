#pragma once
// The displayed parameter of a three-wire encoder channel: its digits from the encoder.
#include <memory>

#include "domain/records/DeviceParameter.hpp"
#include "platform/model/ThreeWireModels.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon::Data {

// Group "Encoder", the dial count in decimal (the empty text without one).
std::shared_ptr<Varnok::Ostrel::Model::SingleDeviceParameter> ToDeviceParameter(
    const Varnok::Pelagon::Model::ThreeWireChannelModel& channel);

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon::Data
