#pragma once
// The device read: identity, displayed parameters and the actions the screen
// may offer for the device in front of the head. Each family's body is a file
// of its own under read/.
#include <cstdint>

#include "commands/base/IrCommand.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::Commands {

class IrReadCommand : public IrCommand<ViewModel::ReadResponse> {
public:
    explicit IrReadCommand(ComsFactory comsFactory, CommandEnvironment environment = {})
        : IrCommand(std::move(comsFactory), std::move(environment)) {}

protected:
    // A Teskar endpoint is forced to read its meter first. The parameter
    // mappers are looked up next; none registered: "DI-135".
    void ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                              ViewModel::ReadResponse& response) override;
    // A valve or a Teskar Zel endpoint; the wireless M-Bus editions "DI-135".
    void ProcessZelDevice(ZelComms& zel, const ZelFirmwareVersion& firmwareVersion,
                          ViewModel::ReadResponse& response) override;
    void ProcessVorDevice(VorEndpointModel& model, ViewModel::ReadResponse& response) override;
    void ProcessDrissellcdDevice(LCDRegisterCommunications& reg, ViewModel::ReadResponse& response) override;
};

}  // namespace Varnok::Ostrel::Commands
