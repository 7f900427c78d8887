/*
 * Fills the response with the alarms of the connected device. A packet session is routed by
 * product code to the Kavlo G2 or the Teskar reader, and a register's alarm configuration is
 * stored as it was read.
 */
#include "commands/alarms/IrGetActiveAlarmsCommand.hpp"

#include "commands/alarms/AlarmBodies.hpp"
#include "platform/model/IdentityModels.hpp"

namespace Varnok::Ostrel::Commands {

void IrGetActiveAlarmsCommand::ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                                                    ViewModel::GetProgramDataResponse& response) {
    const Pelagon::Model::ProductCodeModel product(productCode);
    if (product.IsKavloG2()) return Alarms::GetKavloActiveAlarms(session, response);
    if (product.IsTeskar()) return Alarms::GetEndpointActiveAlarms(session, response);
    ThrowActionNotSupported();
}

void IrGetActiveAlarmsCommand::ProcessDrissellcdDevice(LCDRegisterCommunications& reg,
                                                       ViewModel::GetProgramDataResponse& response) {
    auto data = std::make_shared<ViewModel::DrissellcdData>();
    // Read before the response is touched, so a read that throws leaves Drissellcd and Device as
    // they were.
    data->AlarmConfiguration = reg.GetAlarmConfiguration();
    response.Drissellcd = std::move(data);
    response.Device = "Drissel LCD";
}

}  // namespace Varnok::Ostrel::Commands
