/*
 * Sends the one request that puts a valve endpoint into storage mode, and turns each result other
 * than acceptance into the same coded error.
 */
#include "commands/valve/IrValveStorageModeCommand.hpp"

#include "commands/valve/ZelValve.hpp"
#include "errors/ForwardErrorException.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

constexpr uint8_t StorageModeValue = 0x00;

}  // namespace

void IrValveStorageModeCommand::ProcessZelDevice(ZelComms& zel, const ZelFirmwareVersion& firmwareVersion,
                                                 ViewModel::ValveActionResponse& response) {
    // Must stay ahead of the request, since nothing later looks at the endpoint's type.
    ZelValve::RequireValve(firmwareVersion);
    if (ZelValve::GetResult(zel, ZelValve::StorageMode, StorageModeValue, Clock()) != ZelValve::Accepted) {
        Model::CodedError error;
        error.Code = "DI-117";
        error.Message = "Failed to set valve test";
        error.Action = "Valve Test Mode";
        throw Domain::Communication::ForwardErrorException(error);
    }
    // Reached only on acceptance; an error the response already held is dropped along with setting
    // the status.
    response.Status = ViewModel::ResponseStatus::Success;
    response.Error.reset();
}

}  // namespace Varnok::Ostrel::Commands
