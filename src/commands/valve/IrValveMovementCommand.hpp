#pragma once
// Moves a remote shut-off valve to its open, partial or restricted position:
// a valve behind a newer-platform device or a Zel-edition valve endpoint.
#include <cstdint>

#include "commands/base/IrCommand.hpp"
#include "domain/models/Valve.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::Commands {

class IrValveMovementCommand : public IrCommand<ViewModel::ValveActionResponse> {
public:
    IrValveMovementCommand(ComsFactory comsFactory, Models::Valve::Positions newPosition,
                           CommandEnvironment environment = {})
        : IrCommand(std::move(comsFactory), std::move(environment)), NewPosition(newPosition) {}

    const Models::Valve::Positions NewPosition;

    // Percent open: Restricted 0; Partial 18 with status bit 0x2000, else
    // 11; Open (and anything else) 100.
    uint8_t GetNewPosition(uint16_t statusWord) const;

protected:
    void ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                              ViewModel::ValveActionResponse& response) override;
    // Polls for up to a minute; a cancel stops the polling.
    void ProcessZelDevice(ZelComms& zel, const ZelFirmwareVersion& firmwareVersion,
                          ViewModel::ValveActionResponse& response) override;
};

}  // namespace Varnok::Ostrel::Commands
