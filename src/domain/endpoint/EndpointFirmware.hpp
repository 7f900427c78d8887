#pragma once
// The oldest endpoint firmware that runs a network session; older endpoints
// need an update before they can be activated or sent to the network.
#include <string_view>

#include "platform/model/IdentityModels.hpp"

namespace Varnok::Ostrel::Domain::Model {

struct EndpointFirmware {
    EndpointFirmware() = delete;

    static constexpr std::string_view MinimumFirmwareVersionText = "1.11.1200";
    static const Varnok::Pelagon::Model::FirmwareVersion& MinimumFirmwareVersion();
};

}  // namespace Varnok::Ostrel::Domain::Model
