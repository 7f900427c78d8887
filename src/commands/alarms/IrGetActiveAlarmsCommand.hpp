#pragma once
// The alarms active on the device under the head, one ticked item each, for
// the technician to untick those that must stay.
#include <cstdint>

#include "commands/base/IrCommand.hpp"
#include "viewmodel/response/GetProgramDataResponse.hpp"

namespace Varnok::Ostrel::Commands {

class IrGetActiveAlarmsCommand : public IrCommand<ViewModel::GetProgramDataResponse> {
public:
    explicit IrGetActiveAlarmsCommand(ComsFactory comsFactory, CommandEnvironment environment = {})
        : IrCommand(std::move(comsFactory), std::move(environment)) {}

protected:
    // A Kavlo G2 meter's alarm driver or a Teskar endpoint's status word;
    // any other product "DI-135".
    void ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                              ViewModel::GetProgramDataResponse& response) override;
    // The register's alarm configuration, no items.
    void ProcessDrissellcdDevice(LCDRegisterCommunications& reg, ViewModel::GetProgramDataResponse& response) override;
};

}  // namespace Varnok::Ostrel::Commands
