#pragma once
// Activates a cellular endpoint: its operating mode is switched to Active,
// then the endpoint narrates its encoder check, modem start, registration,
// data send and refresh in debug lines, which move a six-step process.
// An endpoint already active is not written to: its process is skipped.
#include <cstdint>
#include <memory>
#include <string>

#include "commands/async/MultiStepIrCommand.hpp"
#include "core/EnumAttributes.hpp"
#include "platform/model/IdentityModels.hpp"

namespace Varnok::Ostrel::Commands {

// clang-format off
VARNOK_DESCRIBED_ENUM(EndpointActivationSteps, std::int32_t,
    (Connecting, 0, "Connecting"),
    (CheckingEncoder, 1, "Checking Encoder"),
    (StartingModem, 2, "Starting Modem"),
    (Registering, 3, "Registering"),
    (SendingData, 4, "Sending Data"),
    (RefreshingData, 5, "Refreshing Data"));
// clang-format on

class IrEndpointActivation final : public MultiStepIrCommand<EndpointActivationSteps> {
public:
    using Steps = EndpointActivationSteps;

    // The one table every activation shares, built on first use.
    static const std::shared_ptr<StateMachineDefn>& StateMachine();
    static const Pelagon::Model::FirmwareVersion& MinimumFirmwareVersion();

    IrEndpointActivation(ChannelPtr channel, StatusUpdate onStatusUpdate, LoggerFactory loggerFactory,
                         CommandEnvironment environment = {});

    // The mode write and the lines that follow it.
    void DoActivation(PgComms& comms);

protected:
    std::shared_ptr<StateMachineDefn> NewStateMachine() const override { return StateMachine(); }
    std::string ActionName() const override { return "Endpoint Activation"; }
    void DoCommandPelagon(PgComms& comms, const std::string& serialNumber) override;
};

}  // namespace Varnok::Ostrel::Commands
