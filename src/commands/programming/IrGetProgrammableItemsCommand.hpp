#pragma once
// The programming screen's first step: what the technician may change on the
// device in front of the head, as programmable items (for the encoder register
// with display, a snapshot of its data blocks). Each family's body is a file
// of its own under programming/.
#include <cstdint>

#include "commands/base/IrCommand.hpp"
#include "viewmodel/response/GetProgramDataResponse.hpp"

namespace Varnok::Ostrel::Commands {

class IrGetProgrammableItemsCommand : public IrCommand<ViewModel::GetProgramDataResponse> {
public:
    explicit IrGetProgrammableItemsCommand(ComsFactory comsFactory, CommandEnvironment environment = {})
        : IrCommand(std::move(comsFactory), std::move(environment)) {}

protected:
    void ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                              ViewModel::GetProgramDataResponse& response) override;
    void ProcessZelDevice(ZelComms& zel, const ZelFirmwareVersion& firmwareVersion,
                          ViewModel::GetProgramDataResponse& response) override;
    void ProcessVorDevice(VorEndpointModel& model, ViewModel::GetProgramDataResponse& response) override;
    void ProcessDrissellcdDevice(LCDRegisterCommunications& reg, ViewModel::GetProgramDataResponse& response) override;
};

}  // namespace Varnok::Ostrel::Commands
