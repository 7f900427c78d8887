#include "app/modules/OperatingModeModule.hpp"

#include <array>
#include <string_view>

#include "app/modules/ReactConnectorExtensions.hpp"

namespace Varnok::Ostrel::Modules {

namespace {

struct ModeMethod {
    std::string_view Name;
    OperatingModeModule::Actions Action;
    std::string_view FakeDataName;
};

using Actions = OperatingModeModule::Actions;

constexpr std::array<ModeMethod, 6> ModeMethods{{
    {"operatingModeStart", Actions::Start, "OperatingModeStart"},
    {"operatingModeStop", Actions::Stop, "OperatingModeStop"},
    {"operatingModePause", Actions::Pause, "OperatingModePause"},
    {"operatingModeActivate", Actions::Activate, "OperatingModeActivate"},
    {"operatingModeHibernate", Actions::Hibernate, "OperatingModeHibernate"},
    {"operatingModeTestMode", Actions::TestMode, "OperatingModeTestMode"},
}};

}  // namespace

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
    OperatingModeModule* self = module.get();
    for (const auto& method : ModeMethods) {
        builder.AddMethod(std::string(method.Name), MethodReturnType::Promise,
                          [self, method](const Host::Arguments&, Host::PromisePtr p) {
                              self->ChangeOperatingMode(method.Action, std::string(method.FakeDataName), std::move(p));
                          });
    }
    return module;
}

}  // namespace Varnok::Ostrel::Modules
