#include "app/modules/OperatingModeModule.hpp"

#include "app/MethodBinding.hpp"
#include "app/modules/ReactConnectorExtensions.hpp"

namespace Varnok::Ostrel::Modules {

OperatingModeModule::OperatingModeModule(ModuleServices& services, Commands::CommandEnvironment environment,
                                         InfraredChannels::ChannelMaker channels)
    : services_(services),
      environment_(std::move(environment)),
      channels_(InfraredChannels::OrSerial(std::move(channels), services.Clock)) {}

void OperatingModeModule::ChangeOperatingMode(Actions action, const std::string& methodName,
                                              std::shared_ptr<ReactPromise> promise) {
    ProcessCommand(services_, methodName, std::move(promise), [this, action](ReactPromise& p) {
        Commands::IrOperatingModeCommand command(InfraredChannels::Opened(channels_), action, environment_);
        auto response = command.Execute();
        ReactConnectorExtensions::Settle(p, response, response.Json());
    });
}

void OperatingModeModule::OperatingModeStart(std::shared_ptr<ReactPromise> promise) {
    ChangeOperatingMode(Actions::Start, "OperatingModeStart", std::move(promise));
}
void OperatingModeModule::OperatingModeStop(std::shared_ptr<ReactPromise> promise) {
    ChangeOperatingMode(Actions::Stop, "OperatingModeStop", std::move(promise));
}
void OperatingModeModule::OperatingModePause(std::shared_ptr<ReactPromise> promise) {
    ChangeOperatingMode(Actions::Pause, "OperatingModePause", std::move(promise));
}
void OperatingModeModule::OperatingModeActivate(std::shared_ptr<ReactPromise> promise) {
    ChangeOperatingMode(Actions::Activate, "OperatingModeActivate", std::move(promise));
}
void OperatingModeModule::OperatingModeHibernate(std::shared_ptr<ReactPromise> promise) {
    ChangeOperatingMode(Actions::Hibernate, "OperatingModeHibernate", std::move(promise));
}
void OperatingModeModule::OperatingModeTestMode(std::shared_ptr<ReactPromise> promise) {
    ChangeOperatingMode(Actions::TestMode, "OperatingModeTestMode", std::move(promise));
}

std::shared_ptr<void> OperatingModeModule::Create(Host::ModuleBuilder& builder, ModuleServices& services,
                                                  Commands::CommandEnvironment environment,
                                                  InfraredChannels::ChannelMaker channels) {
    auto module = std::make_shared<OperatingModeModule>(services, std::move(environment), std::move(channels));
    AddTableMethods(builder, "OperatingModeModule", *module);
    return module;
}

}  // namespace Varnok::Ostrel::Modules
