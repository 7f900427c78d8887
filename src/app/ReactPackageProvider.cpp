#include "app/ReactPackageProvider.hpp"

#include "app/modules/ListenerHooks.hpp"
#include "app/modules/ReactConnectorExtensions.hpp"
#include "commands/DeviceCommandTable.hpp"

namespace Varnok::Ostrel {

ReactPackageProvider::ReactPackageProvider(Modules::ModuleServices& services, Options options)
    : services_(services), options_(std::move(options)) {
    if (!options_.SerialDevices) options_.SerialDevices = std::make_shared<Modules::SystemSerialDevices>();
    if (!options_.DeviceCommands)
        options_.DeviceCommands = BuiltDeviceCommands(services_.Clock, options_.LibrarySettings);
}

std::map<std::string, Modules::ReactConnector::CommandRunner> ReactPackageProvider::BuiltDeviceCommands(
    Varnok::Services::IClock& clock, std::shared_ptr<Varnok::Services::ISettingsProvider> settings) {
    std::map<std::string, Modules::ReactConnector::CommandRunner> runners;
    for (const auto& row : Commands::DeviceCommandTable()) {
        runners.emplace(std::string(row.Operation), [&clock, settings, run = row.Run](
                                                        const Modules::ReactConnector::ChannelFactory& factory,
                                                        Modules::ReactPromise& promise,
                                                        const Modules::ReactConnector::CommandStarted& started) {
            const auto response = run(factory, Commands::CommandEnvironment{&clock, settings, nullptr}, started);
            Modules::ReactConnectorExtensions::HandleResponse(promise, *response);
        });
    }
    return runners;
}

Modules::ReactConnector::DataLogRunner ReactPackageProvider::BuiltDataLog(
    Varnok::Services::IClock& clock, std::shared_ptr<Varnok::Services::ISettingsProvider> settings) {
    return [&clock, settings](const Modules::ReactConnector::ChannelFactory& factory, std::int32_t days,
                              Modules::ReactPromise& promise, const Modules::ReactConnector::CommandStarted& started) {
        const auto response =
            Commands::DeviceCommand("ExtractData")
                .Run(factory, Commands::CommandEnvironment{&clock, settings, nullptr}, {.Days = days}, started);
        Modules::ReactConnectorExtensions::HandleResponse(promise, *response);
    };
}

Commands::CommandEnvironment ReactPackageProvider::DeviceCommandEnvironment() const {
    return Commands::CommandEnvironment{&services_.Clock, options_.LibrarySettings, nullptr};
}

void ReactPackageProvider::CreatePackage(Host::PackageBuilder& builder) {
    for (const auto& spec : NativeModuleTable()) {
        const ModuleSpec* module = &spec;
        Host::ModuleProvider provider;
        if (spec.Create != nullptr) {
            provider = [this, module](Host::ModuleBuilder& b) { return module->Create(b, *this); };
        } else {
            provider = [module](Host::ModuleBuilder& b) { return Modules::ListenerHooksModule::Create(b, *module); };
        }
        builder.AddModule(spec.Name, std::move(provider));
    }
}

}  // namespace Varnok::Ostrel
