#pragma once
// "AlarmsModule": the active alarms of the device under the infrared head,
// read and cleared. The channel is opened before the command is made, so a
// port that cannot be opened rejects at once.
#include <memory>
#include <optional>
#include <string>

#include "app/host/ModuleBuilder.hpp"
#include "app/modules/InfraredChannels.hpp"
#include "app/modules/ModuleServices.hpp"
#include "commands/CommandEnvironment.hpp"

namespace Varnok::Ostrel::Modules {

class AlarmsModule {
public:
    AlarmsModule(ModuleServices& services, Commands::CommandEnvironment environment,
                 InfraredChannels::ChannelMaker channels = nullptr);

    // `data` reaches the clear command unchanged.
    void ClearAlarms(const std::optional<std::string>& data, std::shared_ptr<ReactPromise> promise);
    void GetActiveAlarms(std::shared_ptr<ReactPromise> promise);

    static std::shared_ptr<void> Create(Host::ModuleBuilder& builder, ModuleServices& services,
                                        Commands::CommandEnvironment environment,
                                        InfraredChannels::ChannelMaker channels = nullptr);

private:
    ModuleServices& services_;
    Commands::CommandEnvironment environment_;
    InfraredChannels::ChannelMaker channels_;
};

}  // namespace Varnok::Ostrel::Modules
