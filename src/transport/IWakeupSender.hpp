#pragma once
#include "transport/IRawCommunications.hpp"

namespace Varnok::Communication {

// Wakes one device family. It must use the channel it is given: a sleeping
// channel hands it its raw inner channel, so the wake-up traffic neither
// triggers another wake-up nor reaches the block log.
class IWakeupSender {
public:
    virtual ~IWakeupSender() = default;
    // Sends the wake-up sequence and reads the answer; true when the device is awake.
    virtual bool Wakeup(IRawCommunications& communications) = 0;
};

}  // namespace Varnok::Communication
