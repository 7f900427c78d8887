/*
 * Builds the transition table for a cellular network session and sends the request that starts
 * one. The rows for Connecting are set here, and the later steps come from the shared modem rows.
 * A run opens its log, checks the endpoint, then writes the request and follows the debug lines
 * until the process completes.
 */
#include "commands/async/IrRunNetworkSessionCommand.hpp"

#include "commands/async/CellularEndpointCheck.hpp"
#include "domain/endpoint/EndpointFirmware.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using S = NetworkSessionSteps;

}  // namespace

std::shared_ptr<IrRunNetworkSessionCommand::StateMachineDefn> IrRunNetworkSessionCommand::StateMachine() {
    auto t = std::make_shared<StateMachineDefn>();
    t->Add(S::Connecting, "ERROR", S::Connecting, false, true);
    t->Add(S::Connecting, "AT#SHDN", S::Connecting, false, true);
    t->Add(S::Connecting, "NETWORK_STATE_DONE", S::Connecting, false, true);
    // Either line moves the process from step 0 to step 2; no row leads to a step 1.
    t->Add(S::Connecting, "NETWORK_STATE_TURN_ON", S::StartingModem, true, false);
    t->Add(S::Connecting, "NETWORK_STATE_POWER_ON", S::StartingModem, true, false);
    AddModemSessionSteps<S>(*t);
    return t;
}

const Pelagon::Model::FirmwareVersion& IrRunNetworkSessionCommand::MinimumFirmwareVersion() {
    return Domain::Model::EndpointFirmware::MinimumFirmwareVersion();
}

IrRunNetworkSessionCommand::IrRunNetworkSessionCommand(ChannelPtr channel, StatusUpdate onStatusUpdate,
                                                       LoggerFactory loggerFactory, CommandEnvironment environment)
    : MultiStepIrCommand(std::move(channel), std::move(onStatusUpdate), std::move(loggerFactory),
                         std::move(environment)) {}

// The log comes first because each followed line is written to it. The check comes before the
// request, so whatever it throws leaves with no session asked for.
void IrRunNetworkSessionCommand::DoCommandPelagon(PgComms& comms, const std::string& serialNumber) {
    OpenLog("NetworkSession", serialNumber);
    CheckCellularEndpoint(comms.Session(), false, ActionName());
    DoCommand(comms);
}

// Needs the run's Process and an open log, since the line handler uses both.
void IrRunNetworkSessionCommand::DoCommand(PgComms& comms) {
    Pelagon::PelagonPacketBuilder request(std::make_shared<Pelagon::CRC32IntegrityStrategy>());
    request.Parameters.Add(Pelagon::PelagonExtendedKey::RunNetworkSession, SessionValue);
    FollowProcess(comms, request);
}

}  // namespace Varnok::Ostrel::Commands
