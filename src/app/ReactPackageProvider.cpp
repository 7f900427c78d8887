#include "app/ReactPackageProvider.hpp"

#include "app/modules/ListenerHooks.hpp"
#include "app/modules/SettingsModule.hpp"

namespace Varnok::Ostrel {

ReactPackageProvider::ReactPackageProvider(Modules::ModuleServices& services, Options options)
    : services_(services), options_(std::move(options)) {
    if (!options_.SerialDevices) options_.SerialDevices = std::make_shared<Modules::SystemSerialDevices>();
}

std::map<std::string, Modules::ReactConnector::CommandRunner> ReactPackageProvider::BuiltDeviceCommands() { return {}; }

void ReactPackageProvider::CreatePackage(Host::PackageBuilder& builder) {
    for (const auto& spec : NativeModuleTable()) {
        const ModuleSpec* module = &spec;
        Host::ModuleProvider provider;
        if (spec.Name == "SettingsModule") {
            provider = [](Host::ModuleBuilder& b) { return Modules::SettingsModule::Create(b); };
        } else if (spec.Name == "ComPortModule") {
            provider = [this](Host::ModuleBuilder& b) {
                return Modules::ComPortModule::Create(b, services_, options_.SerialDevices);
            };
        } else if (spec.Name == "ReactConnector") {
            provider = [this](Host::ModuleBuilder& b) {
                return Modules::ReactConnector::Create(b, services_, options_.DeviceCommands, options_.Channels);
            };
        } else {
            provider = [module](Host::ModuleBuilder& b) { return Modules::ListenerHooksModule::Create(b, *module); };
        }
        builder.AddModule(spec.Name, std::move(provider));
    }
}

}  // namespace Varnok::Ostrel
