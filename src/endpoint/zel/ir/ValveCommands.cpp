#include "endpoint/zel/ir/ValveCommands.hpp"

#include <utility>

namespace Varnok::Communication::Teskar::Zel::IR {

ValvePositionCommand::ValvePositionCommand(IRawCommunications& comLayer, std::shared_ptr<Services::IClock> clock)
    : ZelIRCommand(comLayer, std::move(clock)) {}

uint8_t ValvePositionCommand::Get() { return GetByte(GetValvePositionCommand); }

SetResponse ValvePositionCommand::Set(uint8_t position) {
    return SetValue(SetValvePositionCommand, ByteBody(position));
}

ValveHomingCommand::ValveHomingCommand(IRawCommunications& comLayer, std::shared_ptr<Services::IClock> clock)
    : ZelIRCommand(comLayer, std::move(clock)) {}

SetResponse ValveHomingCommand::ReHome() { return SetValue(ReHomeValveCommand); }

}  // namespace Varnok::Communication::Teskar::Zel::IR
