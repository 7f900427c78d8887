/*
 * Hands each device family's read to that family's free function, which fills the response in
 * place. Nothing is caught here, so a failure in the family's code leaves as the exception it
 * threw.
 */
#include "commands/programming/IrGetProgrammableItemsCommand.hpp"

#include "commands/programming/pelagon/PelagonProgramming.hpp"
#include "commands/programming/register/RegisterProgramming.hpp"
#include "commands/programming/vor/VorProgramming.hpp"
#include "commands/programming/zel/ZelProgramming.hpp"

namespace Varnok::Ostrel::Commands {

// The product code goes along because the called function uses it to tell a Teskar endpoint from
// the other devices on this platform.
void IrGetProgrammableItemsCommand::ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                                                         ViewModel::GetProgramDataResponse& response) {
    GetPelagonProgrammableItems(session, productCode, response);
}

void IrGetProgrammableItemsCommand::ProcessZelDevice(ZelComms& zel, const ZelFirmwareVersion& firmwareVersion,
                                                     ViewModel::GetProgramDataResponse& response) {
    GetZelProgrammableItems(zel, firmwareVersion, response);
}

void IrGetProgrammableItemsCommand::ProcessVorDevice(VorEndpointModel& model,
                                                     ViewModel::GetProgramDataResponse& response) {
    GetVorProgrammableItems(model, response);
}

// Here the answer is a data snapshot placed in the response's Drissellcd member.
void IrGetProgrammableItemsCommand::ProcessDrissellcdDevice(LCDRegisterCommunications& reg,
                                                            ViewModel::GetProgramDataResponse& response) {
    GetRegisterProgrammableItems(reg, response);
}

}  // namespace Varnok::Ostrel::Commands
