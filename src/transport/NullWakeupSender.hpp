#pragma once
#include "transport/IWakeupSender.hpp"

namespace Varnok::Communication {

// The sender of a sleeping channel until a protocol installs its own.
class NullWakeupSender final : public IWakeupSender {
public:
    bool Wakeup(IRawCommunications& communications) override;
};

}  // namespace Varnok::Communication
