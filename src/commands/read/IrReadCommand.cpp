#include "commands/read/IrReadCommand.hpp"

#include "commands/read/IrForceReadCommand.hpp"
#include "platform/model/IdentityModels.hpp"

namespace Varnok::Ostrel::Commands {

void IrReadCommand::ProcessPelagonDevice(Pelagon::IPacketSession& session, uint32_t productCode,
                                         ViewModel::ReadResponse& response) {
    const auto model = std::make_shared<Pelagon::Model::ProductCodeModel>(productCode);
    response.AddValue(model);
    if (model->IsTeskar()) response.AddValues(IrForceReadCommand::PelagonForceRead(session, Clock()));
    // No parameter mappers are registered for any product code yet.
    ThrowActionNotSupported();
}

void IrReadCommand::ProcessDrissellcdDevice(Varnok::Communication::LCDRegister::IR::LCDRegisterCommunications& reg,
                                            ViewModel::ReadResponse& response) {
    response.Drissellcd = std::make_shared<ViewModel::DrissellcdData>(reg);
    response.Device = "Drissel LCD";
}

}  // namespace Varnok::Ostrel::Commands
