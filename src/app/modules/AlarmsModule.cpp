/*
 * Runs the two alarm commands by name from the device command table and settles each promise with
 * the response's JSON. Each method hands ProcessCommand a lambda that opens the channel, runs the
 * command in the stored environment and passes the response to Settle. The lambdas hold the module
 * by plain pointer, so it must outlive the calls it has started.
 */
#include "app/modules/AlarmsModule.hpp"

#include "app/MethodBinding.hpp"
#include "app/modules/ReactConnectorExtensions.hpp"
#include "commands/DeviceCommandTable.hpp"

namespace Varnok::Ostrel::Modules {

// OrSerial fills in a channel maker when none is given, so the methods use channels_ without
// testing it.
AlarmsModule::AlarmsModule(ModuleServices& services, Commands::CommandEnvironment environment,
                           InfraredChannels::ChannelMaker channels)
    : services_(services),
      environment_(std::move(environment)),
      channels_(InfraredChannels::OrSerial(std::move(channels), services.Clock)) {}

void AlarmsModule::ClearAlarms(const std::optional<std::string>& data, std::shared_ptr<ReactPromise> promise) {
    // The text is captured by copy, because the caller's reference need not last until the lambda
    // runs.
    ProcessCommand(services_, "ClearAlarms", std::move(promise), [this, data](ReactPromise& p) {
        const auto response = Commands::DeviceCommand("ClearAlarms")
                                  .Run(InfraredChannels::Opened(channels_), environment_, {.Text = data.value_or("")});
        ReactConnectorExtensions::Settle(p, *response, response->Json());
    });
}

void AlarmsModule::GetActiveAlarms(std::shared_ptr<ReactPromise> promise) {
    ProcessCommand(services_, "GetActiveAlarms", std::move(promise), [this](ReactPromise& p) {
        const auto response =
            Commands::DeviceCommand("GetActiveAlarms").Run(InfraredChannels::Opened(channels_), environment_, nullptr);
        ReactConnectorExtensions::Settle(p, *response, response->Json());
    });
}

// The methods are bound to a reference to the module, so the returned pointer has to be kept for
// as long as they can be called.
std::shared_ptr<void> AlarmsModule::Create(Host::ModuleBuilder& builder, ModuleServices& services,
                                           Commands::CommandEnvironment environment,
                                           InfraredChannels::ChannelMaker channels) {
    auto module = std::make_shared<AlarmsModule>(services, std::move(environment), std::move(channels));
    AddTableMethods(builder, "AlarmsModule", *module);
    return module;
}

}  // namespace Varnok::Ostrel::Modules
