/*
 * Maps an operation name to a function that builds one command, runs it and returns its response.
 * Each row is an instantiation of Run, whose template arguments fix the command type, whether it
 * can be cancelled, which call argument it takes and any constants for its constructor. Run
 * selects the argument, and Started constructs, announces and executes the command. The lookups
 * search the same constant rows.
 */
#include "commands/DeviceCommandTable.hpp"

#include <fmt/format.h>

#include <array>

#include "commands/alarms/IrClearAlarmsCommand.hpp"
#include "commands/alarms/IrGetActiveAlarmsCommand.hpp"
#include "commands/datalog/IrDataLogCommand.hpp"
#include "commands/programming/IrGetProgrammableItemsCommand.hpp"
#include "commands/programming/IrSetProgrammableItemsCommand.hpp"
#include "commands/read/IrForceReadCommand.hpp"
#include "commands/read/IrReadCommand.hpp"
#include "commands/settings/IrClockSync.hpp"
#include "commands/settings/IrDeviceResetCommand.hpp"
#include "commands/settings/IrHighPowerCommand.hpp"
#include "commands/settings/IrOperatingModeCommand.hpp"
#include "commands/settings/IrZeroTotalizerCommand.hpp"
#include "commands/valve/IrValveHomingCommand.hpp"
#include "commands/valve/IrValveMovementCommand.hpp"
#include "commands/valve/IrValveStorageModeCommand.hpp"
#include "core/Exceptions.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

// Whether a cancel may reach the command while it runs.
enum class Cancel { No, Yes };

// Which of the call's arguments the command's constructor takes after the
// factory, before the fixed ones of its row.
enum class Takes { Nothing, Text, Days };

// The constructor gets the factory first, then the given values, then the environment: OpenValve
// becomes IrValveMovementCommand(factory, Positions::Open, environment).
template <class Command, Cancel Cancelable, class... Given>
std::unique_ptr<ViewModel::ReactResponse> Started(ComsFactory comsFactory, CommandEnvironment environment,
                                                  const CommandStarted& started, Given&&... given) {
    auto command =
        std::make_shared<Command>(std::move(comsFactory), std::forward<Given>(given)..., std::move(environment));
    // A plain if, so the call is compiled for commands that cannot be cancelled too: every command
    // type in the table must convert to ICancelable. The shared pointer lets the receiver hold the
    // command while Execute runs.
    if (Cancelable == Cancel::Yes && started) started(command);
    auto response = command->Execute();
    // Moved into an object of its own concrete type, so the base pointer returned still leads to
    // the full response.
    return std::make_unique<decltype(response)>(std::move(response));
}

// The defaults serve commands with no extras. A row with a Fixed value must spell out the two
// parameters before it, hence Takes::Nothing in the valve and mode rows.
template <class Command, Cancel Cancelable = Cancel::No, Takes Taken = Takes::Nothing, auto... Fixed>
std::unique_ptr<ViewModel::ReactResponse> Run(ComsFactory comsFactory, CommandEnvironment environment,
                                              const CommandArguments& arguments, const CommandStarted& started) {
    // Only the chosen branch is instantiated, so a constructor need not accept the arguments its
    // row does not take. With Days = 7, ExtractData passes 7 between factory and environment.
    if constexpr (Taken == Takes::Text) {
        return Started<Command, Cancelable>(std::move(comsFactory), std::move(environment), started, arguments.Text,
                                            Fixed...);
    } else if constexpr (Taken == Takes::Days) {
        return Started<Command, Cancelable>(std::move(comsFactory), std::move(environment), started, arguments.Days,
                                            Fixed...);
    } else {
        return Started<Command, Cancelable>(std::move(comsFactory), std::move(environment), started, Fixed...);
    }
}

using Positions = Models::Valve::Positions;
using Modes = IrOperatingModeCommand::Actions;

// The size must equal the number of rows: a surplus row does not compile, and neither does a
// missing one, as CommandRun has no default constructor.
constexpr std::array<DeviceCommandRow, 22> Rows{{
    {"Read", &Run<IrReadCommand>},
    {"ForceRead", &Run<IrForceReadCommand>},
    {"ExtractData", &Run<IrDataLogCommand, Cancel::Yes, Takes::Days>},
    {"ClockSync", &Run<IrClockSync>},
    {"DeviceReset", &Run<IrDeviceResetCommand>},
    {"HighPower", &Run<IrHighPowerCommand>},
    {"OpenValve", &Run<IrValveMovementCommand, Cancel::Yes, Takes::Nothing, Positions::Open>},
    {"PartialValve", &Run<IrValveMovementCommand, Cancel::Yes, Takes::Nothing, Positions::Partial>},
    {"CloseValve", &Run<IrValveMovementCommand, Cancel::Yes, Takes::Nothing, Positions::Restricted>},
    {"ReHomeValve", &Run<IrValveHomingCommand, Cancel::Yes>},
    {"StorageModeValve", &Run<IrValveStorageModeCommand, Cancel::Yes>},
    {"ZeroTotalizer", &Run<IrZeroTotalizerCommand>},
    {"ClearAlarms", &Run<IrClearAlarmsCommand, Cancel::No, Takes::Text>},
    {"GetActiveAlarms", &Run<IrGetActiveAlarmsCommand>},
    {"GetProgramData", &Run<IrGetProgrammableItemsCommand>},
    {"SetProgramData", &Run<IrSetProgrammableItemsCommand, Cancel::No, Takes::Text>},
    {"OperatingModeStart", &Run<IrOperatingModeCommand, Cancel::No, Takes::Nothing, Modes::Start>},
    {"OperatingModeStop", &Run<IrOperatingModeCommand, Cancel::No, Takes::Nothing, Modes::Stop>},
    {"OperatingModePause", &Run<IrOperatingModeCommand, Cancel::No, Takes::Nothing, Modes::Pause>},
    {"OperatingModeActivate", &Run<IrOperatingModeCommand, Cancel::No, Takes::Nothing, Modes::Activate>},
    {"OperatingModeHibernate", &Run<IrOperatingModeCommand, Cancel::No, Takes::Nothing, Modes::Hibernate>},
    {"OperatingModeTestMode", &Run<IrOperatingModeCommand, Cancel::No, Takes::Nothing, Modes::TestMode>},
}};

}  // namespace

std::span<const DeviceCommandRow> DeviceCommandTable() { return Rows; }

// Compares exactly, case included: "read" does not find "Read". The pointer leads into the
// constant table, so it stays valid and is not to be freed.
const DeviceCommandRow* FindDeviceCommand(std::string_view operation) {
    for (const auto& row : Rows)
        if (row.Operation == operation) return &row;
    return nullptr;
}

const DeviceCommandRow& DeviceCommand(std::string_view operation) {
    if (const auto* row = FindDeviceCommand(operation)) return *row;
    throw InvalidOperationException(fmt::format("No device command runs the operation \"{}\".", operation));
}

}  // namespace Varnok::Ostrel::Commands
