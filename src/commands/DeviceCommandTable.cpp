#include "commands/DeviceCommandTable.hpp"

#include <array>

#include "commands/read/IrForceReadCommand.hpp"
#include "commands/read/IrReadCommand.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

template <class Command>
std::unique_ptr<ViewModel::ReactResponse> Run(ComsFactory comsFactory, CommandEnvironment environment) {
    Command command(std::move(comsFactory), std::move(environment));
    auto response = command.Execute();
    return std::make_unique<decltype(response)>(std::move(response));
}

constexpr std::array<DeviceCommandRow, 2> Rows{{
    {"Read", &Run<IrReadCommand>},
    {"ForceRead", &Run<IrForceReadCommand>},
}};

}  // namespace

std::span<const DeviceCommandRow> DeviceCommandTable() { return Rows; }

}  // namespace Varnok::Ostrel::Commands
