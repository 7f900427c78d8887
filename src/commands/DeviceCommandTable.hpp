#pragma once
// The device commands of this build, one row each under the operation name
// its host method has in the module table; the host offers every row.
#include <memory>
#include <span>
#include <string_view>

#include "commands/CommandEnvironment.hpp"
#include "commands/base/IrCommand.hpp"
#include "viewmodel/response/ReactResponse.hpp"

namespace Varnok::Ostrel::Commands {

struct DeviceCommandRow {
    std::string_view Operation;
    // Runs a new command over the factory to its end; never throws.
    std::unique_ptr<ViewModel::ReactResponse> (*Run)(ComsFactory comsFactory, CommandEnvironment environment);
};

std::span<const DeviceCommandRow> DeviceCommandTable();

}  // namespace Varnok::Ostrel::Commands
