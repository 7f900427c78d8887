#pragma once
// The device read of an encoder register with display: every block of it.
#include "transport/register/LCDRegisterCommunications.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

namespace Varnok::Ostrel::Commands {

void ReadDrissellcd(Varnok::Communication::LCDRegister::IR::LCDRegisterCommunications& reg,
                    ViewModel::ReadResponse& response);

}  // namespace Varnok::Ostrel::Commands
