#pragma once
// The programming screen's second step: the edited screen, as the front end
// sends it back, written into the device in front of the head. Each family's
// body is a file of its own under programming/.
#include <cstdint>
#include <string>

#include "commands/base/IrCommand.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::Commands {

class IrSetProgrammableItemsCommand : public IrCommand<ViewModel::IrCommandResponse> {
public:
    IrSetProgrammableItemsCommand(ComsFactory comsFactory, std::string json, CommandEnvironment environment = {})
        : IrCommand(std::move(comsFactory), std::move(environment)), _json(std::move(json)) {}

protected:
    void ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                              ViewModel::IrCommandResponse& response) override;
    void ProcessZelDevice(ZelComms& zel, const ZelFirmwareVersion& firmwareVersion,
                          ViewModel::IrCommandResponse& response) override;
    void ProcessVorDevice(VorEndpointModel& model, ViewModel::IrCommandResponse& response) override;
    void ProcessDrissellcdDevice(LCDRegisterCommunications& reg, ViewModel::IrCommandResponse& response) override;

private:
    std::string _json;
};

}  // namespace Varnok::Ostrel::Commands
