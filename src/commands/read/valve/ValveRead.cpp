/*
 * Reads a valve with six one-value requests and turns the answers into display texts, actions and,
 * for a new valve, a warning. Each request goes through one local helper that checks the reply's
 * length before a number is taken from it. All six answers are in hand before the response is
 * touched, so a failed request leaves it as it was. The status and mode values then decide which
 * moves are offered.
 */
#include "commands/read/valve/ValveRead.hpp"

#include <fmt/format.h>

#include "commands/wakeup/ISuspendedCommunicationsExtensions.hpp"
#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "domain/models/Valve.hpp"
#include "viewmodel/view/Actions.hpp"
#include "viewmodel/view/Parameters.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using ISuspendedCommunicationsExtensions::GetZelResponse;
using ViewModel::Actions;
using View = Domain::View::Parameters;
namespace ZelModel = Varnok::Communication::Teskar::Zel::Model;

}  // namespace

void ReadZelValve(ZelComms& comms, const ZelModel::FirmwareVersion& firmwareVersion, ViewModel::ReadResponse& response,
                  const CommandEnvironment& environment) {
    using Models::Valve;
    auto& raw = *comms.RawComms();
    // A reply too short for its value is an error, not a value made of the
    // stream's end-of-data bytes.
    const auto read = [&](uint8_t type, int64_t size) {
        // The check counts from the current position, so bytes already consumed do not count. The
        // size passed in must match the width of the read that follows the call.
        const auto body = GetZelResponse(raw, type, environment.GetClock());
        if (body->Length() - body->Position() < size)
            throw FormatException(fmt::format("The valve's reply to request 0x{:02X} is too short.", type));
        return IO::LittleEndianStream(body);
    };
    const uint32_t serialNumber = read(0x05, 4).ReadUInt32();
    const uint8_t position = read(0xA0, 1).ReadByte();
    const uint16_t battery = read(0x32, 2).ReadUInt16();
    const uint16_t status = read(0x13, 2).ReadUInt16();
    const uint8_t mode = read(0x1B, 1).ReadByte();
    const uint16_t build = read(0x02, 2).ReadUInt16();
    // The top bit of the status marks a new valve: 0x8003 is new, 0x0003 is not.
    const bool newValve = (status & 0x8000) != 0;
    const bool testMode = mode == 0;

    auto& parameters = response.Parameters();
    parameters.Add(View::ValveSerialNumber(std::to_string(serialNumber)));
    // The build number comes from the device and the other two parts from the caller, so 2, 1 and
    // 340 give "2.1.340".
    parameters.Add(
        View::ValveFirmwareVersion(fmt::format("{}.{}.{}", firmwareVersion.Major, firmwareVersion.Minor, build)));
    parameters.Add(View::ValvePosition(Valve::HumanizePosition(position)));
    parameters.Add(View::ValveBatteryLife(Valve::HumanizeBatteryStatus(battery)));
    parameters.Add(View::ValveStatus(Valve::HumanizeStatus(status)));
    parameters.Add(View::ValveMode(testMode ? "Test" : "Active"));

    // The valve moves only in test mode, and not before a new valve is homed.
    const bool movable = testMode && !newValve;
    auto& actions = response.Actions();
    actions.Add(Actions::ValveOpen(movable));
    actions.Add(Actions::ValveRestrict(movable));
    actions.Add(Actions::ValvePartial(movable));
    // This flag is the reverse of the test mode check, so it is false once the valve is in test
    // mode.
    actions.Add(Actions::ValveTest(!testMode));
    actions.Add(Actions::ValveRehome());
    if (newValve)
        response.AddMessage(Model::Message::Severity::warning, "New Valve Detected. Re-Home Action is Required.");
    response.Device = "Kavlo Plus Valve";
}

}  // namespace Varnok::Ostrel::Commands
