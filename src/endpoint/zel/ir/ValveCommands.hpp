#pragma once
// The valve endpoint's own messages: position in percent open, moves and re-homing.
#include <cstdint>

#include "endpoint/zel/ir/ZelValueCommand.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

// Move results come back as the device sent them; besides Ok (0) and
// CommandFailed (0xFF) a valve answers these.
struct ValveMoveResults {
    static constexpr uint8_t TooManyMovements = 0xF0;
    static constexpr uint8_t MoveThroughEndpoint = 0xF1;
};

// Percent open; a move runs on after the reply.
using ValvePositionCommand = ZelValueCommand<0xA0, 0xA1, ZelValue<uint8_t>>;

// Drives the valve to its reference position (fully open).
class ValveHomingCommand : ZelActionCommand<0xA3> {
public:
    using ZelActionCommand::ZelActionCommand;
    SetResponse ReHome() { return Send(); }
};

}  // namespace Varnok::Communication::Teskar::Zel::IR
