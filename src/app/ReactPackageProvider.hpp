#pragma once
// The package of the system's native modules: registers the 14 modules by
// name, in order, each created on first use with the methods it offers.
#include <memory>
#include <optional>

#include "app/host/ModuleBuilder.hpp"
#include "app/modules/ComPortModule.hpp"
#include "app/modules/DeviceCommandModule.hpp"
#include "app/modules/EndpointActionsModule.hpp"
#include "app/modules/ModuleServices.hpp"
#include "app/modules/QuickReadModule.hpp"
#include "commands/CommandEnvironment.hpp"
#include "core/services/ISettingsProvider.hpp"

namespace Varnok::Ostrel {

class ReactPackageProvider {
public:
    struct Options {
        std::shared_ptr<Modules::ISerialDeviceEnumerator> SerialDevices;
        // In place of the device commands of this build, by operation name.
        std::optional<Modules::CommandRunners> DeviceCommands;
        // The library settings the commands read (the Vor sign-on).
        std::shared_ptr<Varnok::Services::ISettingsProvider> LibrarySettings;
        Modules::InfraredChannels::ChannelMaker Channels;
        // The radio transceivers' ports; none: serial channels.
        Modules::QuickReadModule::RadioChannelMaker RadioChannels;
        // The multi-step operations' logs; none: new files of the download folder.
        Commands::LoggerFactory OperationLogs;
    };

    ReactPackageProvider(Modules::ModuleServices& services, Options options);

    void CreatePackage(Host::PackageBuilder& builder);

    // What the module table's factories build from.
    Modules::ModuleServices& Services() const { return services_; }
    const Options& ModuleOptions() const { return options_; }
    // What the device commands of the modules run with.
    Modules::DeviceCommandContext DeviceCommands() const;

private:
    Modules::ModuleServices& services_;
    Options options_;
};

}  // namespace Varnok::Ostrel
