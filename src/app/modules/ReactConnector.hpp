#pragma once
// "ReactConnector": the device actions over the infrared head. Each action
// consults the fake-data mode, checks the configured port, then runs its
// device command on a pool thread and answers with the command's response.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/host/ModuleBuilder.hpp"
#include "app/modules/ModuleServices.hpp"
#include "commands/base/IrCommand.hpp"
#include "transport/CommConfiguration.hpp"
#include "transport/ISuspendedCommunications.hpp"

namespace Varnok::Ostrel::Modules {

// A long device action that can be told to stop at its next check.
using ICancelableAction = Commands::ICancelable;

class ReactConnector {
public:
    using ChannelFactory = std::function<std::shared_ptr<Varnok::Communication::ISuspendedCommunications>()>;
    // Creates the action's command with the factory, runs it and hands its
    // response to HandleResponse.
    using CommandRunner = std::function<void(const ChannelFactory& factory, ReactPromise& promise)>;
    // The factory of a configuration; by default a new infrared serial
    // channel per call.
    using ChannelMaker = std::function<ChannelFactory(const Communication::CommConfiguration& config)>;

    // `runners` by method name ("Read", "ForceRead"); an action without a
    // runner is not offered.
    ReactConnector(ModuleServices& services, std::map<std::string, CommandRunner> runners,
                   ChannelMaker channels = nullptr);

    bool Offers(const std::string& methodName) const { return runners_.contains(methodName); }

    void Read(std::shared_ptr<ReactPromise> promise);
    // The argument is not used.
    void ForceRead(const std::optional<std::string>& parameters, std::shared_ptr<ReactPromise> promise);
    void Cancel(ReactPromise& promise);

    // The command the long actions started last.
    void SetActive(std::shared_ptr<ICancelableAction> action);

    // ProcessCommand whose action builds the infrared channel factory first:
    // a blank port rejects with "DI-113" before any channel is made.
    void ProcessSerialPortCommand(const std::string& method, std::shared_ptr<ReactPromise> promise,
                                  std::function<void(const ChannelFactory&, ReactPromise&)> run);

    static std::shared_ptr<void> Create(Host::ModuleBuilder& builder, ModuleServices& services,
                                        std::map<std::string, CommandRunner> runners, ChannelMaker channels = nullptr);

private:
    ModuleServices& services_;
    std::map<std::string, CommandRunner> runners_;
    ChannelMaker channels_;
    std::mutex activeMutex_;
    std::shared_ptr<ICancelableAction> active_;
};

}  // namespace Varnok::Ostrel::Modules
