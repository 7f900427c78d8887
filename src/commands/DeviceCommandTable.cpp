#include "commands/DeviceCommandTable.hpp"

#include <array>

#include "commands/read/IrForceReadCommand.hpp"
#include "commands/read/IrReadCommand.hpp"
#include "commands/settings/IrClockSync.hpp"
#include "commands/settings/IrDeviceResetCommand.hpp"
#include "commands/settings/IrHighPowerCommand.hpp"
#include "commands/valve/IrValveHomingCommand.hpp"
#include "commands/valve/IrValveMovementCommand.hpp"
#include "commands/valve/IrValveStorageModeCommand.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

// Whether a cancel may reach the command while it runs.
enum class Cancel { No, Yes };

template <class Command, Cancel Cancelable = Cancel::No, auto... Arguments>
std::unique_ptr<ViewModel::ReactResponse> Run(ComsFactory comsFactory, CommandEnvironment environment,
                                              const CommandStarted& started) {
    auto command = std::make_shared<Command>(std::move(comsFactory), Arguments..., std::move(environment));
    if (Cancelable == Cancel::Yes && started) started(command);
    auto response = command->Execute();
    return std::make_unique<decltype(response)>(std::move(response));
}

using Positions = Models::Valve::Positions;

constexpr std::array<DeviceCommandRow, 10> Rows{{
    {"Read", &Run<IrReadCommand>},
    {"ForceRead", &Run<IrForceReadCommand>},
    {"ClockSync", &Run<IrClockSync>},
    {"DeviceReset", &Run<IrDeviceResetCommand>},
    {"HighPower", &Run<IrHighPowerCommand>},
    {"OpenValve", &Run<IrValveMovementCommand, Cancel::Yes, Positions::Open>},
    {"PartialValve", &Run<IrValveMovementCommand, Cancel::Yes, Positions::Partial>},
    {"CloseValve", &Run<IrValveMovementCommand, Cancel::Yes, Positions::Restricted>},
    {"ReHomeValve", &Run<IrValveHomingCommand, Cancel::Yes>},
    {"StorageModeValve", &Run<IrValveStorageModeCommand, Cancel::Yes>},
}};

}  // namespace

std::span<const DeviceCommandRow> DeviceCommandTable() { return Rows; }

}  // namespace Varnok::Ostrel::Commands
