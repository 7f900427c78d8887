/*
 * Sends a soft reset in a CRC32-protected packet through the shared sending loop, after ruling out
 * Teskar endpoints by name. Zel devices are refused outright.
 */
#include "commands/settings/IrDeviceResetCommand.hpp"

#include <memory>

#include "commands/settings/RefusalLoop.hpp"
#include "core/devices/DeviceNames.hpp"
#include "domain/services/Device.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Ostrel::Commands {

void IrDeviceResetCommand::ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                                                ViewModel::IrCommandResponse&) {
    // The check comes before the packet is built, so a refused device receives nothing from this
    // method.
    if (Domain::Services::Device::GetName(productCode) == DeviceNames::TeskarEndpoint) ThrowActionNotSupported();
    Pelagon::PelagonPacketBuilder packet(std::make_shared<Pelagon::CRC32IntegrityStrategy>());
    // The key is added without a value; its presence is the whole command.
    packet.Parameters.Add(Pelagon::PelagonCoreKey::DeviceSoftReset);
    SendUntilAccepted(session, packet, "Device Reset");
}

void IrDeviceResetCommand::ProcessZelDevice(ZelComms&, const ZelFirmwareVersion&, ViewModel::IrCommandResponse&) {
    ThrowActionNotSupported();
}

}  // namespace Varnok::Ostrel::Commands
