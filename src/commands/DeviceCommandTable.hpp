#pragma once
// The device commands of this build, one row each under the operation name
// its host method has in the module table; the host offers every row.
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "commands/CommandEnvironment.hpp"
#include "commands/base/IrCommand.hpp"
#include "viewmodel/response/ReactResponse.hpp"

namespace Varnok::Ostrel::Commands {

// Given a long command just before it runs, so that a cancel can reach it.
using CommandStarted = std::function<void(std::shared_ptr<ICancelable>)>;

struct DeviceCommandRow {
    std::string_view Operation;
    // Runs a new command over the factory to its end; never throws. A long
    // command (a valve's) is handed to `started` first, when one is given.
    std::unique_ptr<ViewModel::ReactResponse> (*Run)(ComsFactory comsFactory, CommandEnvironment environment,
                                                     const CommandStarted& started);
};

std::span<const DeviceCommandRow> DeviceCommandTable();

}  // namespace Varnok::Ostrel::Commands
