#pragma once
// "DeviceModule": the device kinds the front end offers, with their actions.
// It needs no settings, port or device.
#include <memory>

#include "app/host/ModuleBuilder.hpp"
#include "app/modules/ModuleServices.hpp"

namespace Varnok::Ostrel::Modules {

class DeviceModule {
public:
    explicit DeviceModule(ModuleServices& services) : services_(services) {}

    void GetDeviceList(std::shared_ptr<ReactPromise> promise);

private:
    ModuleServices& services_;
};

}  // namespace Varnok::Ostrel::Modules
