/*
 * Each action goes out as a single SetValue call with its own command code and no body writer, and
 * the caller gets the resulting SetResponse directly. The commands hold no steps in common beyond
 * that call, so they can be used independently of each other.
 */
#include "endpoint/zel/ir/ActionCommands.hpp"

#include <utility>

namespace Varnok::Communication::Teskar::Zel::IR {

ForceNetworkTransmitCommand::ForceNetworkTransmitCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

SetResponse ForceNetworkTransmitCommand::ForceNetworkTransmit() { return SetValue(SetForceNetworkTransmitCommand); }

EnterDiscoveryModeCommand::EnterDiscoveryModeCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

SetResponse EnterDiscoveryModeCommand::Go() { return SetValue(SetEnterDiscoveryModeCommand); }

ForceTamperCommand::ForceTamperCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

SetResponse ForceTamperCommand::ForceTamper() { return SetValue(SetForceTamperCommand); }

}  // namespace Varnok::Communication::Teskar::Zel::IR
