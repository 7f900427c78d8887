/*
 * Plugs the soft reset into the common infrared command, which supplies the connection and
 * environment, while the overrides here decide per protocol whether to send or refuse.
 */
#pragma once
// Soft-resets a newer-platform device other than a Teskar endpoint.
#include "commands/base/IrCommand.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::Commands {

class IrDeviceResetCommand : public IrCommand<ViewModel::IrCommandResponse> {
public:
    explicit IrDeviceResetCommand(ComsFactory comsFactory, CommandEnvironment environment = {})
        : IrCommand(std::move(comsFactory), std::move(environment)) {}

protected:
    // Throws for a Teskar endpoint before anything is sent.
    void ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                              ViewModel::IrCommandResponse& response) override;
    // Overridden just to refuse, whatever the firmware version.
    void ProcessZelDevice(ZelComms& zel, const ZelFirmwareVersion& firmwareVersion,
                          ViewModel::IrCommandResponse& response) override;
};

}  // namespace Varnok::Ostrel::Commands
