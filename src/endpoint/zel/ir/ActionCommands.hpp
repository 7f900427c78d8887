#pragma once
// One-shot actions: each sends its code without a body and returns the result.
#include <cstdint>
#include <memory>

#include "endpoint/zel/ir/ZelExchange.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

class ForceNetworkTransmitCommand : ZelIRCommand {
public:
    static constexpr uint8_t SetForceNetworkTransmitCommand = 0x62;

    explicit ForceNetworkTransmitCommand(IRawCommunications& comLayer,
                                         Services::IClock& clock = Services::SystemClock::Instance());
    SetResponse ForceNetworkTransmit();
};

class EnterDiscoveryModeCommand : ZelIRCommand {
public:
    static constexpr uint8_t SetEnterDiscoveryModeCommand = 0x64;

    explicit EnterDiscoveryModeCommand(IRawCommunications& comLayer,
                                       Services::IClock& clock = Services::SystemClock::Instance());
    SetResponse Go();
};

class ForceTamperCommand : ZelIRCommand {
public:
    static constexpr uint8_t SetForceTamperCommand = 0x66;

    explicit ForceTamperCommand(IRawCommunications& comLayer,
                                Services::IClock& clock = Services::SystemClock::Instance());
    SetResponse ForceTamper();
};

}  // namespace Varnok::Communication::Teskar::Zel::IR
