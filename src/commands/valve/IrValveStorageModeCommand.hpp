#pragma once
// Puts a Zel-edition valve endpoint into its storage (test) mode.
#include "commands/base/IrCommand.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::Commands {

class IrValveStorageModeCommand : public IrCommand<ViewModel::ValveActionResponse> {
public:
    explicit IrValveStorageModeCommand(ComsFactory comsFactory, CommandEnvironment environment = {})
        : IrCommand(std::move(comsFactory), std::move(environment)) {}

protected:
    // Valves only: on another endpoint the same request would put it to sleep.
    void ProcessZelDevice(ZelComms& zel, const ZelFirmwareVersion& firmwareVersion,
                          ViewModel::ValveActionResponse& response) override;
};

}  // namespace Varnok::Ostrel::Commands
