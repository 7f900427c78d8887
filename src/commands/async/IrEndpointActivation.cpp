/*
 * Switches an endpoint to active mode and follows its debug lines through a table of steps.
 * DoCommandPelagon opens the log, runs the endpoint check and then either starts DoActivation or
 * marks the process as skipped. The check comes before the mode write, so a refused endpoint is
 * left unchanged. The table is shared by all activations, while the progress is kept in each
 * command's own process.
 */
#include "commands/async/IrEndpointActivation.hpp"

#include "commands/async/CellularEndpointCheck.hpp"
#include "domain/endpoint/EndpointFirmware.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using S = EndpointActivationSteps;
using ProcessStatus = Domain::MultiStepProcess<S>::Status;

constexpr uint16_t ActiveMode = 9;

}  // namespace

const std::shared_ptr<IrEndpointActivation::StateMachineDefn>& IrEndpointActivation::StateMachine() {
    // A function-local static is initialised once even when two threads arrive together. The table
    // behind the pointer is not const, so a change made through it would reach every activation.
    static const auto table = [] {
        auto t = std::make_shared<StateMachineDefn>();
        // Only the first line is anchored: the endpoint begins with its meter read.
        t->Add(S::Connecting, "^Meter Read:", S::CheckingEncoder, true, false);
        // A failed encoder check does not stop the modem.
        t->Add(S::CheckingEncoder, "Bad Data", S::StartingModem, false, false);
        t->Add(S::CheckingEncoder, "Tamper", S::StartingModem, false, false);
        t->Add(S::CheckingEncoder, "Error", S::StartingModem, false, false);
        // This row names its own step as the target, so the line does not lead on to StartingModem
        // as the other encoder rows do.
        t->Add(S::CheckingEncoder, "NETWORK_STATE_DONE", S::CheckingEncoder, false, true);
        t->Add(S::CheckingEncoder, "NETWORK_STATE_TURN_ON", S::StartingModem, true, false);
        t->Add(S::CheckingEncoder, "NETWORK_STATE_POWER_ON", S::StartingModem, true, false);
        // The rows above leave from Connecting and CheckingEncoder only; this call is handed the
        // same table to add the modem session's part.
        AddModemSessionSteps<S>(*t);
        return t;
    }();
    return table;
}

// The same minimum that CheckCellularEndpoint compares against, so the value shown to callers and
// the one enforced cannot drift apart.
const Pelagon::Model::FirmwareVersion& IrEndpointActivation::MinimumFirmwareVersion() {
    return Domain::Model::EndpointFirmware::MinimumFirmwareVersion();
}

IrEndpointActivation::IrEndpointActivation(ChannelPtr channel, StatusUpdate onStatusUpdate, LoggerFactory loggerFactory,
                                           CommandEnvironment environment)
    : MultiStepIrCommand(std::move(channel), std::move(onStatusUpdate), std::move(loggerFactory),
                         std::move(environment)) {}

void IrEndpointActivation::DoCommandPelagon(PgComms& comms, const std::string& serialNumber) {
    // Opened before the check, so the log already exists when an endpoint is refused.
    OpenLog("ActivationLog", serialNumber);
    const auto mode = CheckCellularEndpoint(comms.Session(), true, ActionName());
    // Having asked for the mode, the check returns one or throws, so "not Active" here means a
    // mode that was really reported.
    if (mode != Pelagon::Model::EndpointOperatingModes::Active) return DoActivation(comms);

    // Connecting is complete because the endpoint has answered the check; the other five steps are
    // marked Skipped, since no request was sent to set them going.
    Process->MakeComplete(S::Connecting);
    for (const auto& step : Process->Steps())
        if (step.Step != S::Connecting) Process->SetStatus(step.Step, ProcessStatus::Skipped);
    Process->ProcessComplete = true;
    Process->ProcessSkipped = true;
    // A plain line: only the table's notes carry a time stamp.
    _logger->WriteLine("The endpoint was already active.  Activation skipped.");
    // Comes last, so the report is made with the step states and both process flags already final.
    Report();
}

void IrEndpointActivation::DoActivation(PgComms& comms) {
    Pelagon::PelagonPacketBuilder request(std::make_shared<Pelagon::CRC32IntegrityStrategy>());
    request.Parameters.Add(Pelagon::PelagonCoreKey::OperatingMode, ActiveMode);
    FollowProcess(comms, request);
}

}  // namespace Varnok::Ostrel::Commands
