/*
 * Runs the totalizer command on the pool and settles the caller's promise from its response.
 * Create makes the module and binds its table methods to it. A call passes through ProcessCommand,
 * where a canned text ends it before a channel is opened.
 */
#include "app/modules/MiscMeterModule.hpp"

#include "app/MethodBinding.hpp"
#include "app/modules/ReactConnectorExtensions.hpp"
#include "commands/DeviceCommandTable.hpp"

namespace Varnok::Ostrel::Modules {

MiscMeterModule::MiscMeterModule(ModuleServices& services, Commands::CommandEnvironment environment,
                                 InfraredChannels::ChannelMaker channels)
    : services_(services),
      environment_(std::move(environment)),
      channels_(InfraredChannels::OrSerial(std::move(channels), services.Clock)) {}

void MiscMeterModule::ZeroTotalizer(std::shared_ptr<ReactPromise> promise) {
    // The queued work holds a bare this, so the module must live until that work has run. An
    // exception from opening the channel or running the command leaves the lambda and becomes a
    // rejection in ProcessCommand.
    ProcessCommand(services_, "ZeroTotalizer", std::move(promise), [this](ReactPromise& p) {
        const auto response =
            Commands::DeviceCommand("ZeroTotalizer").Run(InfraredChannels::Opened(channels_), environment_, nullptr);
        ReactConnectorExtensions::Settle(p, *response, response->Json());
    });
}

std::shared_ptr<void> MiscMeterModule::Create(Host::ModuleBuilder& builder, ModuleServices& services,
                                              Commands::CommandEnvironment environment,
                                              InfraredChannels::ChannelMaker channels) {
    auto module = std::make_shared<MiscMeterModule>(services, std::move(environment), std::move(channels));
    AddTableMethods(builder, "MiscMeterModule", *module);
    return module;
}

}  // namespace Varnok::Ostrel::Modules
