#pragma once
// Makes a cellular endpoint run one network session at once: the session
// request is written, then the endpoint's debug lines move a five-step
// process through modem start, registration, data send and refresh. The
// operating mode is not read: an active endpoint is sent the request too.
#include <cstdint>
#include <memory>
#include <string>

#include "commands/async/MultiStepIrCommand.hpp"
#include "core/EnumAttributes.hpp"
#include "platform/model/IdentityModels.hpp"

namespace Varnok::Ostrel::Commands {

// 1 is left out: the activation's encoder check has it.
// clang-format off
VARNOK_DESCRIBED_ENUM(NetworkSessionSteps, std::int32_t,
    (Connecting, 0, "Connecting"),
    (StartingModem, 2, "Starting Modem"),
    (Registering, 3, "Registering"),
    (SendingData, 4, "Sending Data"),
    (RefreshingData, 5, "Refreshing Data"));
// clang-format on

class IrRunNetworkSessionCommand final : public MultiStepIrCommand<NetworkSessionSteps> {
public:
    using Steps = NetworkSessionSteps;
    // What the endpoint is sent with the request; its meaning lies in the firmware.
    static constexpr uint32_t SessionValue = 300;

    // A new copy of the table on every call.
    static std::shared_ptr<StateMachineDefn> StateMachine();
    static const Pelagon::Model::FirmwareVersion& MinimumFirmwareVersion();

    IrRunNetworkSessionCommand(ChannelPtr channel, StatusUpdate onStatusUpdate, LoggerFactory loggerFactory,
                               CommandEnvironment environment = {});

    // The session request and the lines that follow it.
    void DoCommand(PgComms& comms);

protected:
    std::shared_ptr<StateMachineDefn> NewStateMachine() const override { return StateMachine(); }
    std::string ActionName() const override { return "Network Session"; }
    void DoCommandPelagon(PgComms& comms, const std::string& serialNumber) override;
};

}  // namespace Varnok::Ostrel::Commands
