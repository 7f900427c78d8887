#pragma once
// The package of the system's native modules: registers the 14 modules by
// name, in order, each created on first use with the methods it offers.
#include <map>
#include <memory>
#include <string>

#include "app/host/ModuleBuilder.hpp"
#include "app/modules/ComPortModule.hpp"
#include "app/modules/ModuleServices.hpp"
#include "app/modules/ReactConnector.hpp"

namespace Varnok::Ostrel {

class ReactPackageProvider {
public:
    struct Options {
        std::shared_ptr<Modules::ISerialDeviceEnumerator> SerialDevices;
        std::map<std::string, Modules::ReactConnector::CommandRunner> DeviceCommands;
        Modules::ReactConnector::ChannelMaker Channels;
    };

    ReactPackageProvider(Modules::ModuleServices& services, Options options);

    void CreatePackage(Host::PackageBuilder& builder);

    // The device commands of this build, by the connector's method names.
    static std::map<std::string, Modules::ReactConnector::CommandRunner> BuiltDeviceCommands();

private:
    Modules::ModuleServices& services_;
    Options options_;
};

}  // namespace Varnok::Ostrel
