/*
 * Starts high power on the Vor endpoint and reports success once that call returns without an
 * exception.
 */
#include "commands/settings/IrHighPowerCommand.hpp"

namespace Varnok::Ostrel::Commands {

void IrHighPowerCommand::ProcessVorDevice(VorEndpointModel& model, ViewModel::IrCommandResponse& response) {
    model.VorComs->StartHighPower(0);
    response.Status = ViewModel::ResponseStatus::Success;
}

}  // namespace Varnok::Ostrel::Commands
