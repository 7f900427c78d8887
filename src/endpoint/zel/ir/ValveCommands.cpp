/*
 * Turns valve position reads, moves and re-homing into single exchanges through the base class.
 */
#include "endpoint/zel/ir/ValveCommands.hpp"

#include <utility>

namespace Varnok::Communication::Teskar::Zel::IR {

ValvePositionCommand::ValvePositionCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

uint8_t ValvePositionCommand::Get() { return GetByte(GetValvePositionCommand); }

// The answer byte is not translated: 0xF0 arrives as a SetResponse of 240, which has no named
// value, so compare it with ValveMoveResults.
SetResponse ValvePositionCommand::Set(uint8_t position) {
    return SetValue(SetValvePositionCommand, ByteBody(position));
}

ValveHomingCommand::ValveHomingCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

SetResponse ValveHomingCommand::ReHome() { return SetValue(ReHomeValveCommand); }

}  // namespace Varnok::Communication::Teskar::Zel::IR
