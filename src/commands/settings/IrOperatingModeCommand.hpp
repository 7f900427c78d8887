#pragma once
// Puts the device into the operating mode an action names: a newer-platform
// mode write, a Zel mode write, or the Vor radio's stop, pause and start.
#include <cstdint>

#include "commands/base/IrCommand.hpp"
#include "core/EnumNames.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::Commands {

class IrOperatingModeCommand : public IrCommand<ViewModel::OperatingModeActionResponse> {
public:
    VARNOK_CLASS_ENUM(Actions, std::int32_t,
        Start = 0,
        Stop = 1,
        Pause = 2,
        Activate = 3,
        Hibernate = 4,
        TestMode = 5);

    IrOperatingModeCommand(ComsFactory comsFactory, Actions action, CommandEnvironment environment = {})
        : IrCommand(std::move(comsFactory), std::move(environment)), Action(action) {}

    const Actions Action;

    // Writes the mode and judges the device's key acknowledgement.
    static void ProgramOperatingMode(Pelagon::IPacketSession& session, uint16_t mode);

protected:
    // Writes only when the device is in another mode.
    void ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                              ViewModel::OperatingModeActionResponse& response) override;
    void ProcessZelDevice(ZelComms& zel, const ZelFirmwareVersion& firmwareVersion,
                          ViewModel::OperatingModeActionResponse& response) override;
    void ProcessVorDevice(VorEndpointModel& model, ViewModel::OperatingModeActionResponse& response) override;
};

}  // namespace Varnok::Ostrel::Commands
