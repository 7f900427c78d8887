/*
 * Turns the module table into registrations on the host's package builder, and supplies the
 * services, options and device command context that the table's factories build from.
 */
#include "app/ReactPackageProvider.hpp"

#include "app/ModuleTable.hpp"

namespace Varnok::Ostrel {

ReactPackageProvider::ReactPackageProvider(Modules::ModuleServices& services, Options options)
    : services_(services), options_(std::move(options)) {
    if (!options_.SerialDevices) options_.SerialDevices = std::make_shared<Modules::SystemSerialDevices>();
}

Modules::DeviceCommandContext ReactPackageProvider::DeviceCommands() const {
    return {Commands::CommandEnvironment{&services_.Clock, options_.LibrarySettings, nullptr}, options_.Channels,
            options_.DeviceCommands};
}

void ReactPackageProvider::CreatePackage(Host::PackageBuilder& builder) {
    for (const auto& spec : NativeModuleTable()) {
        const ModuleSpec* module = &spec;
        // The lambda holds this provider by pointer, so the provider must outlive each module
        // creation; the row pointer stays good because the table is static.
        builder.AddModule(spec.Name,
                          [this, module](Host::ModuleBuilder& b) { return module->Create(b, *module, *this); });
    }
}

}  // namespace Varnok::Ostrel
