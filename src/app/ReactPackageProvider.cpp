#include "app/ReactPackageProvider.hpp"

#include "app/modules/AlarmsModule.hpp"
#include "app/modules/DeviceModule.hpp"
#include "app/modules/FileSystemModule.hpp"
#include "app/modules/IrCommunicationDeviceModule.hpp"
#include "app/modules/ListenerHooks.hpp"
#include "app/modules/MiscMeterModule.hpp"
#include "app/modules/OperatingModeModule.hpp"
#include "app/modules/ProgrammingModule.hpp"
#include "app/modules/ReactConnectorExtensions.hpp"
#include "app/modules/SettingsModule.hpp"
#include "app/modules/TestActionModule.hpp"
#include "app/modules/TestModule.hpp"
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
        if (spec.Name == "SettingsModule") {
            provider = [this](Host::ModuleBuilder& b) { return Modules::SettingsModule::Create(b, services_); };
        } else if (spec.Name == "ComPortModule") {
            provider = [this](Host::ModuleBuilder& b) {
                return Modules::ComPortModule::Create(b, services_, options_.SerialDevices);
            };
        } else if (spec.Name == "IrCommunicationDeviceModule") {
            provider = [this](Host::ModuleBuilder& b) {
                return Modules::IrCommunicationDeviceModule::Create(b, services_);
            };
        } else if (spec.Name == "ReactConnector") {
            provider = [this](Host::ModuleBuilder& b) {
                Modules::ReactConnector::Platform platform;
                platform.SerialDevices = options_.SerialDevices;
                return Modules::ReactConnector::Create(b, services_, *options_.DeviceCommands, options_.Channels,
                                                       std::move(platform),
                                                       BuiltDataLog(services_.Clock, options_.LibrarySettings));
            };
        } else if (spec.Name == "QuickReadModule") {
            provider = [this](Host::ModuleBuilder& b) {
                return Modules::QuickReadModule::Create(b, services_, options_.RadioChannels);
            };
        } else if (spec.Name == "EndpointActionsModule") {
            provider = [this](Host::ModuleBuilder& b) {
                Modules::EndpointActionsModule::Options options{options_.OperationLogs, nullptr,
                                                                options_.LibrarySettings};
                if (options_.Channels) {
                    options.Channels = [channels = options_.Channels](const Communication::CommConfiguration& c) {
                        return channels(c)();
                    };
                }
                return Modules::EndpointActionsModule::Create(b, services_, std::move(options));
            };
        } else if (spec.Name == "TestModule") {
            provider = [this](Host::ModuleBuilder& b) { return Modules::TestModule::Create(b, services_); };
        } else if (spec.Name == "TestActionModule") {
            provider = [this](Host::ModuleBuilder& b) { return Modules::TestActionModule::Create(b, services_); };
        } else if (spec.Name == "FileSystemModule") {
            provider = [this](Host::ModuleBuilder& b) { return Modules::FileSystemModule::Create(b, services_); };
        } else if (spec.Name == "ProgrammingModule") {
            provider = [this](Host::ModuleBuilder& b) {
                return Modules::ProgrammingModule::Create(b, services_, DeviceCommandEnvironment(), options_.Channels);
            };
        } else if (spec.Name == "DeviceModule") {
            provider = [this](Host::ModuleBuilder& b) { return Modules::DeviceModule::Create(b, services_); };
        } else if (spec.Name == "MiscMeterModule") {
            provider = [this](Host::ModuleBuilder& b) {
                return Modules::MiscMeterModule::Create(b, services_, DeviceCommandEnvironment(), options_.Channels);
            };
        } else if (spec.Name == "AlarmsModule") {
            provider = [this](Host::ModuleBuilder& b) {
                return Modules::AlarmsModule::Create(b, services_, DeviceCommandEnvironment(), options_.Channels);
            };
        } else if (spec.Name == "OperatingModeModule") {
            provider = [this](Host::ModuleBuilder& b) {
                return Modules::OperatingModeModule::Create(b, services_, DeviceCommandEnvironment(),
                                                            options_.Channels);
            };
        } else {
            provider = [module](Host::ModuleBuilder& b) { return Modules::ListenerHooksModule::Create(b, *module); };
        }
        builder.AddModule(spec.Name, std::move(provider));
    }
}

}  // namespace Varnok::Ostrel
