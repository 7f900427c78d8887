/*
 * Hands the stored screen text to the free function of the device family being programmed. The
 * text is passed on unparsed, so each family does its own parsing, and failures leave as
 * exceptions.
 */
#include "commands/programming/IrSetProgrammableItemsCommand.hpp"

#include "commands/programming/pelagon/PelagonProgramming.hpp"
#include "commands/programming/register/RegisterProgramming.hpp"
#include "commands/programming/vor/VorProgramming.hpp"
#include "commands/programming/zel/ZelProgramming.hpp"

namespace Varnok::Ostrel::Commands {

// The whole response is passed: its serial number is checked against the text, and the Teskar
// programmer also takes it.
void IrSetProgrammableItemsCommand::ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                                                         ViewModel::IrCommandResponse& response) {
    SetPelagonProgrammableItems(session, productCode, _json, response);
}

void IrSetProgrammableItemsCommand::ProcessZelDevice(ZelComms& zel, const ZelFirmwareVersion& firmwareVersion,
                                                     ViewModel::IrCommandResponse& response) {
    SetZelProgrammableItems(zel, firmwareVersion, _json, response.SerialNumber);
}

void IrSetProgrammableItemsCommand::ProcessVorDevice(VorEndpointModel& model,
                                                     ViewModel::IrCommandResponse& /*response*/) {
    SetVorProgrammableItems(model, _json);
}

// The response is not needed, because the called function reads the serial number from the
// register itself.
void IrSetProgrammableItemsCommand::ProcessDrissellcdDevice(LCDRegisterCommunications& reg,
                                                            ViewModel::IrCommandResponse& /*response*/) {
    SetRegisterProgrammableItems(reg, _json);
}

}  // namespace Varnok::Ostrel::Commands
