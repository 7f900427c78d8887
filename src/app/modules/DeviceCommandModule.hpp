#pragma once
// How the host's methods run the device commands of the module table's rows:
// on a pool thread after the fake-data lookup under the operation, over the
// infrared head's channel, answered by the response's status.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/host/ModuleBuilder.hpp"
#include "app/modules/InfraredChannels.hpp"
#include "app/modules/ModuleServices.hpp"
#include "commands/CommandEnvironment.hpp"
#include "commands/DeviceCommandTable.hpp"

namespace Varnok::Ostrel::Modules {

// Runs an operation's command over the factory and settles the promise with
// its answer. A runner that takes none of the call's arguments, or has no
// long command to hand on, may leave them out.
class CommandRunner {
public:
    using ChannelFactory = InfraredChannels::ChannelFactory;
    using Function = std::function<void(const ChannelFactory&, const Commands::CommandArguments&, ReactPromise&,
                                        const Commands::CommandStarted&)>;

    CommandRunner() = default;
    template <class F>
    requires std::is_invocable_v<F&, const ChannelFactory&, const Commands::CommandArguments&, ReactPromise&,
                                 const Commands::CommandStarted&>
    CommandRunner(F run) : run_(std::move(run)) {}
    template <class F>
    requires std::is_invocable_v<F&, const ChannelFactory&, ReactPromise&, const Commands::CommandStarted&>
    CommandRunner(F run)
        : run_([run = std::move(run)](const ChannelFactory& factory, const Commands::CommandArguments&,
                                      ReactPromise& promise, const Commands::CommandStarted& started) mutable {
              run(factory, promise, started);
          }) {}
    template <class F>
    requires(std::is_invocable_v<F&, const ChannelFactory&, ReactPromise&> &&
             !std::is_invocable_v<F&, const ChannelFactory&, ReactPromise&, const Commands::CommandStarted&>)
        CommandRunner(F run)
        : run_([run = std::move(run)](const ChannelFactory& factory, const Commands::CommandArguments&,
                                      ReactPromise& promise,
                                      const Commands::CommandStarted&) mutable { run(factory, promise); }) {}

    void operator()(const ChannelFactory& factory, const Commands::CommandArguments& arguments, ReactPromise& promise,
                    const Commands::CommandStarted& started) const {
        run_(factory, arguments, promise, started);
    }

private:
    Function run_;
};

// Runners by operation name ("Read", "ClearAlarms").
using CommandRunners = std::map<std::string, CommandRunner, std::less<>>;

// How a command's response is written into the answer.
enum class AnswerForm {
    // The response's own JSON.
    Own,
    // The host's writer of answers.
    Host,
    // The programming screen's save answer.
    Save,
};

// When the command's channel is opened.
enum class ChannelUse {
    // Before the command is made: a port that cannot be opened rejects at once.
    AtCall,
    // Each time the command asks for it.
    OnAsk,
};

// What every module's device commands run with.
struct DeviceCommandContext {
    Commands::CommandEnvironment Environment;
    // None: a new infrared serial channel per call.
    InfraredChannels::ChannelMaker Channels;
    // In place of this build's commands (a method whose operation it lacks
    // is not offered); none: a runner of every row of the command table.
    std::optional<CommandRunners> Runners;
};

// A module's part that runs its device commands.
class DeviceCommands {
public:
    // `started` is given a long command before it runs (a cancel then reaches it).
    DeviceCommands(ModuleServices& services, DeviceCommandContext context, Commands::CommandStarted started = nullptr);

    // The runner of the operation: the given one, else this build's row
    // answered in `form`; none when neither has it.
    std::optional<CommandRunner> Runner(std::string_view operation, AnswerForm form) const;

    // The common path: the fake data under the operation, the checked port's
    // channel opened as `use` says, then the runner with `arguments`.
    void Run(const std::string& operation, ChannelUse use, const CommandRunner& runner,
             std::function<Commands::CommandArguments()> arguments, Host::PromisePtr promise) const;

    ModuleServices& Services() const { return services_; }

private:
    ModuleServices& services_;
    DeviceCommandContext context_;
    Commands::CommandStarted started_;
};

// A module whose methods are all device commands ("AlarmsModule",
// "MiscMeterModule", "OperatingModeModule").
class DeviceCommandModule {
public:
    DeviceCommandModule(ModuleServices& services, DeviceCommandContext context)
        : commands_(services, std::move(context)) {}

    const DeviceCommands& Commands() const { return commands_; }

private:
    DeviceCommands commands_;
};

}  // namespace Varnok::Ostrel::Modules
