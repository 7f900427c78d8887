/*
 * Sends one of six mode commands to the device, the public methods differing only in the name they
 * pass on. ChangeOperatingMode queues the work through ProcessCommand, runs the named command over
 * a newly opened channel and settles the promise from the response.
 */
#include "app/modules/OperatingModeModule.hpp"

#include "app/MethodBinding.hpp"
#include "app/modules/ReactConnectorExtensions.hpp"
#include "commands/DeviceCommandTable.hpp"

namespace Varnok::Ostrel::Modules {

// The maker may be null, its default, so it goes through OrSerial before it is stored. The
// services are kept by reference and must outlive the module.
OperatingModeModule::OperatingModeModule(ModuleServices& services, Commands::CommandEnvironment environment,
                                         InfraredChannels::ChannelMaker channels)
    : services_(services),
      environment_(std::move(environment)),
      channels_(InfraredChannels::OrSerial(std::move(channels), services.Clock)) {}

void OperatingModeModule::ChangeOperatingMode(const std::string& methodName, std::shared_ptr<ReactPromise> promise) {
    // The name is captured by copy because the parameter refers to a temporary string that is gone
    // once the caller returns. The bare this requires the module to outlive the queued work.
    ProcessCommand(services_, methodName, std::move(promise), [this, methodName](ReactPromise& p) {
        const auto response =
            Commands::DeviceCommand(methodName).Run(InfraredChannels::Opened(channels_), environment_, nullptr);
        ReactConnectorExtensions::Settle(p, *response, response->Json());
    });
}

void OperatingModeModule::OperatingModeStart(std::shared_ptr<ReactPromise> promise) {
    ChangeOperatingMode("OperatingModeStart", std::move(promise));
}
void OperatingModeModule::OperatingModeStop(std::shared_ptr<ReactPromise> promise) {
    ChangeOperatingMode("OperatingModeStop", std::move(promise));
}
void OperatingModeModule::OperatingModePause(std::shared_ptr<ReactPromise> promise) {
    ChangeOperatingMode("OperatingModePause", std::move(promise));
}
void OperatingModeModule::OperatingModeActivate(std::shared_ptr<ReactPromise> promise) {
    ChangeOperatingMode("OperatingModeActivate", std::move(promise));
}
void OperatingModeModule::OperatingModeHibernate(std::shared_ptr<ReactPromise> promise) {
    ChangeOperatingMode("OperatingModeHibernate", std::move(promise));
}
void OperatingModeModule::OperatingModeTestMode(std::shared_ptr<ReactPromise> promise) {
    ChangeOperatingMode("OperatingModeTestMode", std::move(promise));
}

std::shared_ptr<void> OperatingModeModule::Create(Host::ModuleBuilder& builder, ModuleServices& services,
                                                  Commands::CommandEnvironment environment,
                                                  InfraredChannels::ChannelMaker channels) {
    // Binding gets a plain reference, so the returned pointer is what keeps the module alive.
    auto module = std::make_shared<OperatingModeModule>(services, std::move(environment), std::move(channels));
    AddTableMethods(builder, "OperatingModeModule", *module);
    return module;
}

}  // namespace Varnok::Ostrel::Modules
