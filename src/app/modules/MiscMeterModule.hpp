#pragma once
// "MiscMeterModule": zeroes the totalizer of the meter under the infrared
// head, over a channel opened before the command is made.
#include <memory>

#include "app/host/ModuleBuilder.hpp"
#include "app/modules/InfraredChannels.hpp"
#include "app/modules/ModuleServices.hpp"
#include "commands/CommandEnvironment.hpp"

namespace Varnok::Ostrel::Modules {

class MiscMeterModule {
public:
    MiscMeterModule(ModuleServices& services, Commands::CommandEnvironment environment,
                    InfraredChannels::ChannelMaker channels = nullptr);

    void ZeroTotalizer(std::shared_ptr<ReactPromise> promise);

    static std::shared_ptr<void> Create(Host::ModuleBuilder& builder, ModuleServices& services,
                                        Commands::CommandEnvironment environment,
                                        InfraredChannels::ChannelMaker channels = nullptr);

private:
    ModuleServices& services_;
    Commands::CommandEnvironment environment_;
    InfraredChannels::ChannelMaker channels_;
};

}  // namespace Varnok::Ostrel::Modules
