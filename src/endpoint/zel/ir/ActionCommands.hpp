#pragma once
// One-shot actions: each sends its code without a body and returns the result.
#include "endpoint/zel/ir/ZelValueCommand.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

class ForceNetworkTransmitCommand : ZelActionCommand<0x62> {
public:
    using ZelActionCommand::ZelActionCommand;
    SetResponse ForceNetworkTransmit() { return Send(); }
};

class EnterDiscoveryModeCommand : ZelActionCommand<0x64> {
public:
    using ZelActionCommand::ZelActionCommand;
    SetResponse Go() { return Send(); }
};

class ForceTamperCommand : ZelActionCommand<0x66> {
public:
    using ZelActionCommand::ZelActionCommand;
    SetResponse ForceTamper() { return Send(); }
};

}  // namespace Varnok::Communication::Teskar::Zel::IR
