#pragma once
// The package of the system's native modules: registers the 14 modules by
// name, in order, each created on first use with the methods it offers.
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/host/ModuleBuilder.hpp"
#include "app/modules/ComPortModule.hpp"
#include "app/modules/EndpointActionsModule.hpp"
#include "app/modules/ModuleServices.hpp"
#include "app/modules/QuickReadModule.hpp"
#include "app/modules/ReactConnector.hpp"
#include "commands/CommandEnvironment.hpp"
#include "core/services/ISettingsProvider.hpp"

namespace Varnok::Ostrel {

class ReactPackageProvider {
public:
    struct Options {
        std::shared_ptr<Modules::ISerialDeviceEnumerator> SerialDevices;
        // The connector's device commands by method name; none: those of this build.
        std::optional<std::map<std::string, Modules::ReactConnector::CommandRunner>> DeviceCommands;
        // The library settings the commands read (the Vor sign-on).
        std::shared_ptr<Varnok::Services::ISettingsProvider> LibrarySettings;
        Modules::ReactConnector::ChannelMaker Channels;
        // The radio transceivers' ports; none: serial channels.
        Modules::QuickReadModule::RadioChannelMaker RadioChannels;
        // The multi-step operations' logs; none: new files of the download folder.
        Commands::LoggerFactory OperationLogs;
    };

    ReactPackageProvider(Modules::ModuleServices& services, Options options);

    void CreatePackage(Host::PackageBuilder& builder);

    // A runner for every row of the device command table, by its operation
    // name, on `clock` and reading `settings`.
    static std::map<std::string, Modules::ReactConnector::CommandRunner> BuiltDeviceCommands(
        Varnok::Services::IClock& clock, std::shared_ptr<Varnok::Services::ISettingsProvider> settings);
    // The data-log extraction of this build, on `clock` and reading `settings`.
    static Modules::ReactConnector::DataLogRunner BuiltDataLog(
        Varnok::Services::IClock& clock, std::shared_ptr<Varnok::Services::ISettingsProvider> settings);

    // What the module table's factories build from.
    Modules::ModuleServices& Services() const { return services_; }
    const Options& ModuleOptions() const { return options_; }
    // What the device commands of the modules run on.
    Commands::CommandEnvironment DeviceCommandEnvironment() const;

private:
    Modules::ModuleServices& services_;
    Options options_;
};

}  // namespace Varnok::Ostrel
