#pragma once
// "ProgrammingModule": the programming screen of the device under the
// infrared head (read it, write the edited screen back) and the getters of
// the screen's dependent items, which touch no device.
#include <memory>
#include <optional>
#include <string>

#include "app/host/ModuleBuilder.hpp"
#include "app/modules/InfraredChannels.hpp"
#include "app/modules/ModuleServices.hpp"
#include "commands/CommandEnvironment.hpp"

namespace Varnok::Ostrel::Modules {

class ProgrammingModule {
public:
    using PromisePtr = std::shared_ptr<ReactPromise>;
    using Text = std::optional<std::string>;

    // `channels`: none for a new serial channel per command run.
    ProgrammingModule(ModuleServices& services, Commands::CommandEnvironment environment,
                      InfraredChannels::ChannelMaker channels = nullptr);

    void GetProgramData(PromisePtr promise);
    // `data` reaches the command unchanged.
    void SetProgramData(const Text& data, PromisePtr promise);

    void GetBillingUnitsValues(const Text& args, PromisePtr promise);
    void GetMeter420Properties(const Text& args, PromisePtr promise);
    // The three pulse getters share the fake data "GetMeterPulsesProperties".
    void GetMeterPulsesProperties(const Text& args, PromisePtr promise);
    void GetMeterPulseWidthProperties(const Text& args, PromisePtr promise);
    void GetMeterPulseWidthMax(const Text& args, PromisePtr promise);

    static std::shared_ptr<void> Create(Host::ModuleBuilder& builder, ModuleServices& services,
                                        Commands::CommandEnvironment environment,
                                        InfraredChannels::ChannelMaker channels = nullptr);

private:
    void Answer(const char* fakeName, const Text& args, PromisePtr promise, std::string (*getter)(const Text&));

    ModuleServices& services_;
    Commands::CommandEnvironment environment_;
    InfraredChannels::ChannelMaker channels_;
};

}  // namespace Varnok::Ostrel::Modules
