/*
 * Builds the register's data object straight from its communications and sets a fixed device name,
 * leaving the response's status untouched here.
 */
#include "commands/read/register/RegisterRead.hpp"

#include <memory>

#include "viewmodel/response/DrissellcdData.hpp"

namespace Varnok::Ostrel::Commands {

void ReadDrissellcd(Varnok::Communication::LCDRegister::IR::LCDRegisterCommunications& reg,
                    ViewModel::ReadResponse& response) {
    response.Drissellcd = std::make_shared<ViewModel::DrissellcdData>(reg);
    response.Device = "Drissel LCD";
}

}  // namespace Varnok::Ostrel::Commands
