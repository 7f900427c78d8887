/*
 * Adds the high power action to the common infrared command by overriding the Vor step alone; the
 * other protocols keep the behaviour of the base class.
 */
#pragma once
// Makes a Vor-edition endpoint broadcast at high power.
#include "commands/base/IrCommand.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::Commands {

class IrHighPowerCommand : public IrCommand<ViewModel::IrCommandResponse> {
public:
    explicit IrHighPowerCommand(ComsFactory comsFactory, CommandEnvironment environment = {})
        : IrCommand(std::move(comsFactory), std::move(environment)) {}

protected:
    // An exception from the device call passes through and leaves the status unset here.
    void ProcessVorDevice(VorEndpointModel& model, ViewModel::IrCommandResponse& response) override;
};

}  // namespace Varnok::Ostrel::Commands
