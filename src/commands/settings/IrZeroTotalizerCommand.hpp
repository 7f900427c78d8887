#pragma once
// Zeroes a meter's totalizer: a Kavlo G2 meter with an encoder output, or the
// encoder register with display.
#include "commands/base/IrCommand.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::Commands {

class IrZeroTotalizerCommand : public IrCommand<ViewModel::IrCommandResponse> {
public:
    explicit IrZeroTotalizerCommand(ComsFactory comsFactory, CommandEnvironment environment = {})
        : IrCommand(std::move(comsFactory), std::move(environment)) {}

protected:
    // A site without its confirmation code fails naming the setting before anything is sent.
    void ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                              ViewModel::IrCommandResponse& response) override;
    void ProcessDrissellcdDevice(LCDRegisterCommunications& reg, ViewModel::IrCommandResponse& response) override;
};

}  // namespace Varnok::Ostrel::Commands
