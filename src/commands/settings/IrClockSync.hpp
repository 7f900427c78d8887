#pragma once
// Sets the device clock to the current UTC time: Teskar endpoints of the
// newer platform and Zel endpoints that keep a clock.
#include "commands/base/IrCommand.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::Commands {

class IrClockSync : public IrCommand<ViewModel::SetClockResponse> {
public:
    explicit IrClockSync(ComsFactory comsFactory, CommandEnvironment environment = {})
        : IrCommand(std::move(comsFactory), std::move(environment)) {}

protected:
    void ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                              ViewModel::SetClockResponse& response) override;
    // Only 0 is success: 0xFE "DI-132", any other result "DI-131".
    void ProcessZelDevice(ZelComms& zel, const ZelFirmwareVersion& firmwareVersion,
                          ViewModel::SetClockResponse& response) override;
};

}  // namespace Varnok::Ostrel::Commands
