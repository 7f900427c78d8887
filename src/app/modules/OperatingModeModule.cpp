#include "app/modules/OperatingModeModule.hpp"

#include <array>
#include <string_view>

#include "app/modules/ReactConnectorExtensions.hpp"
#include "commands/DeviceCommandTable.hpp"

namespace Varnok::Ostrel::Modules {

namespace {

struct ModeMethod {
    std::string_view Name;
    std::string_view FakeDataName;
};

constexpr std::array<ModeMethod, 6> ModeMethods{{
    {"operatingModeStart", "OperatingModeStart"},
    {"operatingModeStop", "OperatingModeStop"},
    {"operatingModePause", "OperatingModePause"},
    {"operatingModeActivate", "OperatingModeActivate"},
    {"operatingModeHibernate", "OperatingModeHibernate"},
    {"operatingModeTestMode", "OperatingModeTestMode"},
}};

}  // namespace

OperatingModeModule::OperatingModeModule(ModuleServices& services, Commands::CommandEnvironment environment,
                                         InfraredChannels::ChannelMaker channels)
    : services_(services),
      environment_(std::move(environment)),
      channels_(InfraredChannels::OrSerial(std::move(channels), services.Clock)) {}

void OperatingModeModule::ChangeOperatingMode(const std::string& methodName, std::shared_ptr<ReactPromise> promise) {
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
    auto module = std::make_shared<OperatingModeModule>(services, std::move(environment), std::move(channels));
    OperatingModeModule* self = module.get();
    for (const auto& method : ModeMethods) {
        builder.AddMethod(std::string(method.Name), MethodReturnType::Promise,
                          [self, method](const Host::Arguments&, Host::PromisePtr p) {
                              self->ChangeOperatingMode(std::string(method.FakeDataName), std::move(p));
                          });
    }
    return module;
}

}  // namespace Varnok::Ostrel::Modules
