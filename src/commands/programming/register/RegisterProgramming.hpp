#pragma once
// The programming screen of an encoder register with display: a snapshot of
// its data blocks, and the meter configuration the saved screen writes back
// once it names the register in front of the head.
#include <string_view>

#include "transport/register/LCDRegisterCommunications.hpp"
#include "viewmodel/response/GetProgramDataResponse.hpp"

namespace Varnok::Ostrel::Commands {

void GetRegisterProgrammableItems(Varnok::Communication::LCDRegister::IR::LCDRegisterCommunications& reg,
                                  ViewModel::GetProgramDataResponse& response);
// Nothing is written unless the request is whole: the serial number is the
// register's (exactly) and the meter configuration carries every one of its
// members. The register's answer must be Success.
void SetRegisterProgrammableItems(Varnok::Communication::LCDRegister::IR::LCDRegisterCommunications& reg,
                                  std::string_view json);

}  // namespace Varnok::Ostrel::Commands
