#include "endpoint/zel/ir/ActionCommands.hpp"

#include <utility>

namespace Varnok::Communication::Teskar::Zel::IR {

ForceNetworkTransmitCommand::ForceNetworkTransmitCommand(IRawCommunications& comLayer,
                                                         std::shared_ptr<Services::IClock> clock)
    : ZelIRCommand(comLayer, std::move(clock)) {}

SetResponse ForceNetworkTransmitCommand::ForceNetworkTransmit() { return SetValue(SetForceNetworkTransmitCommand); }

EnterDiscoveryModeCommand::EnterDiscoveryModeCommand(IRawCommunications& comLayer,
                                                     std::shared_ptr<Services::IClock> clock)
    : ZelIRCommand(comLayer, std::move(clock)) {}

SetResponse EnterDiscoveryModeCommand::Go() { return SetValue(SetEnterDiscoveryModeCommand); }

ForceTamperCommand::ForceTamperCommand(IRawCommunications& comLayer, std::shared_ptr<Services::IClock> clock)
    : ZelIRCommand(comLayer, std::move(clock)) {}

SetResponse ForceTamperCommand::ForceTamper() { return SetValue(SetForceTamperCommand); }

}  // namespace Varnok::Communication::Teskar::Zel::IR
