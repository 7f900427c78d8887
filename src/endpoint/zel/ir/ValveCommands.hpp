#pragma once
// The valve endpoint's own messages: position in percent open, moves and re-homing.
#include <cstdint>
#include <memory>

#include "endpoint/zel/ir/ZelExchange.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

// Move results come back as the device sent them; besides Ok (0) and
// CommandFailed (0xFF) a valve answers TooManyMovements (0xF0) and
// MoveThroughEndpoint (0xF1).
class ValvePositionCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetValvePositionCommand = 0xA0;
    static constexpr uint8_t SetValvePositionCommand = 0xA1;
    static constexpr uint8_t TooManyMovements = 0xF0;
    static constexpr uint8_t MoveThroughEndpoint = 0xF1;

    explicit ValvePositionCommand(IRawCommunications& comLayer,
                                  Services::IClock& clock = Services::SystemClock::Instance());
    // Percent open.
    uint8_t Get();
    // Starts the move towards position percent open; the move runs on after the reply.
    SetResponse Set(uint8_t position);
};

// Drives the valve to its reference position (fully open).
class ValveHomingCommand : ZelIRCommand {
public:
    static constexpr uint8_t ReHomeValveCommand = 0xA3;

    explicit ValveHomingCommand(IRawCommunications& comLayer,
                                Services::IClock& clock = Services::SystemClock::Instance());
    SetResponse ReHome();
};

}  // namespace Varnok::Communication::Teskar::Zel::IR
