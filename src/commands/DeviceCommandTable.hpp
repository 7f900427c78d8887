#pragma once
// The device commands of this build, one row each under the operation name
// its host method has in the module table; the host offers every row.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "commands/CommandEnvironment.hpp"
#include "commands/base/IrCommand.hpp"
#include "viewmodel/response/ReactResponse.hpp"

namespace Varnok::Ostrel::Commands {

// Given a long command just before it runs, so that a cancel can reach it.
using CommandStarted = std::function<void(std::shared_ptr<ICancelable>)>;

// What the front end's call hands a command besides the channel; each row
// takes only what its command needs.
struct CommandArguments {
    // The request's JSON text (the alarms to clear, the items to write).
    std::string Text = {};
    // How many days back the data log reaches.
    std::int32_t Days = 0;
};

// Runs a new command over the factory to its end; never throws. A long
// command (a valve's, the data log) is handed to `started` first, when one
// is given.
class CommandRun {
public:
    using Function = std::unique_ptr<ViewModel::ReactResponse> (*)(ComsFactory comsFactory,
                                                                   CommandEnvironment environment,
                                                                   const CommandArguments& arguments,
                                                                   const CommandStarted& started);

    constexpr CommandRun(Function run) : run_(run) {}

    std::unique_ptr<ViewModel::ReactResponse> operator()(ComsFactory comsFactory, CommandEnvironment environment,
                                                         const CommandStarted& started) const {
        return run_(std::move(comsFactory), std::move(environment), CommandArguments{}, started);
    }
    std::unique_ptr<ViewModel::ReactResponse> operator()(ComsFactory comsFactory, CommandEnvironment environment,
                                                         const CommandArguments& arguments,
                                                         const CommandStarted& started = nullptr) const {
        return run_(std::move(comsFactory), std::move(environment), arguments, started);
    }

private:
    Function run_;
};

struct DeviceCommandRow {
    std::string_view Operation;
    CommandRun Run;
};

std::span<const DeviceCommandRow> DeviceCommandTable();

// The row of the operation, or none.
const DeviceCommandRow* FindDeviceCommand(std::string_view operation);
// The row of the operation; a build without one is a fault of the build
// (InvalidOperationException).
const DeviceCommandRow& DeviceCommand(std::string_view operation);

}  // namespace Varnok::Ostrel::Commands
