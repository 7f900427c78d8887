#pragma once
// "OperatingModeModule": starts, stops, pauses, activates, hibernates or
// tests the device under the infrared head. The channel is opened before the
// command is made, so a port that cannot be opened rejects at once.
#include <memory>
#include <string>

#include "app/host/ModuleBuilder.hpp"
#include "app/modules/InfraredChannels.hpp"
#include "app/modules/ModuleServices.hpp"
#include "commands/CommandEnvironment.hpp"
#include "commands/settings/IrOperatingModeCommand.hpp"

namespace Varnok::Ostrel::Modules {

class OperatingModeModule {
public:
    using Actions = Commands::IrOperatingModeCommand::Actions;

    OperatingModeModule(ModuleServices& services, Commands::CommandEnvironment environment,
                        InfraredChannels::ChannelMaker channels = nullptr);

    void OperatingModeStart(std::shared_ptr<ReactPromise> promise);
    void OperatingModeStop(std::shared_ptr<ReactPromise> promise);
    void OperatingModePause(std::shared_ptr<ReactPromise> promise);
    void OperatingModeActivate(std::shared_ptr<ReactPromise> promise);
    void OperatingModeHibernate(std::shared_ptr<ReactPromise> promise);
    void OperatingModeTestMode(std::shared_ptr<ReactPromise> promise);

    // The one operation of every method: `methodName` is its fake-data name
    // and the operation of its command's row.
    void ChangeOperatingMode(const std::string& methodName, std::shared_ptr<ReactPromise> promise);

    static std::shared_ptr<void> Create(Host::ModuleBuilder& builder, ModuleServices& services,
                                        Commands::CommandEnvironment environment,
                                        InfraredChannels::ChannelMaker channels = nullptr);

private:
    ModuleServices& services_;
    Commands::CommandEnvironment environment_;
    InfraredChannels::ChannelMaker channels_;
};

}  // namespace Varnok::Ostrel::Modules
