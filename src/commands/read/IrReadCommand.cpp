/*
 * Directs a device read to the function for its family, with the response as the place where
 * results are gathered. Only the Zel path makes a choice of its own, based on the firmware. The
 * Pelagon and Zel reads also receive the command environment, while the Vor and register reads
 * work from the device and the response alone.
 */
#include "commands/read/IrReadCommand.hpp"

#include "commands/read/pelagon/PelagonRead.hpp"
#include "commands/read/register/RegisterRead.hpp"
#include "commands/read/valve/ValveRead.hpp"
#include "commands/read/vor/VorRead.hpp"
#include "commands/read/zel/ZelRead.hpp"

namespace Varnok::Ostrel::Commands {

void IrReadCommand::ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                                         ViewModel::ReadResponse& response) {
    ReadPelagonDevice(session, productCode, response, Environment());
}

void IrReadCommand::ProcessZelDevice(ZelComms& zel, const ZelFirmwareVersion& firmwareVersion,
                                     ViewModel::ReadResponse& response) {
    using Varnok::Communication::Teskar::Zel::Model::FirmwareType;
    // The valve type is tested first, so valve firmware takes the valve read whatever IsTeskarZel
    // would answer for it.
    if (firmwareVersion.Type == FirmwareType::Valve)
        ReadZelValve(zel, firmwareVersion, response, Environment());
    else if (firmwareVersion.IsTeskarZel())
        ReadZelTeskar(zel, firmwareVersion, response, Environment());
    else
        ThrowActionNotSupported();  // the wireless M-Bus editions and anything else
}

void IrReadCommand::ProcessVorDevice(VorEndpointModel& model, ViewModel::ReadResponse& response) {
    ReadVorEndpoint(model, response);
}

void IrReadCommand::ProcessDrissellcdDevice(LCDRegisterCommunications& reg, ViewModel::ReadResponse& response) {
    ReadDrissellcd(reg, response);
}

}  // namespace Varnok::Ostrel::Commands
