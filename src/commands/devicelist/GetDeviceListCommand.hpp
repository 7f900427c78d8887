#pragma once
// Builds the home screen's device list; it talks to no device.
#include <memory>

#include "commands/devicelist/DeviceList.hpp"

namespace Varnok::Ostrel::Commands {

class GetDeviceListCommand {
public:
    GetDeviceListCommand() = default;

    DeviceList Execute() const;
    // Copies of the actions, regrouped for the expert; the sources stay as they are.
    std::shared_ptr<ViewModel::ReadResponse> GetExpertMode() const;
};

}  // namespace Varnok::Ostrel::Commands
