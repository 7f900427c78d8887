#pragma once
// A channel whose device sleeps and is woken before a write.
#include <cstdint>
#include <memory>

#include "transport/IRawCommunications.hpp"
#include "transport/IWakeupSender.hpp"

namespace Varnok::Communication {

class ISuspendedCommunications : public IRawCommunications {
public:
    // Milliseconds the device stays awake after the last byte it sent.
    virtual int32_t WakeupDelay() const = 0;
    virtual void SetWakeupDelay(int32_t milliseconds) = 0;

    // Also forgets when the device was last heard from. A null sender is an
    // ArgumentNullException.
    virtual void SetWakeupSender(std::shared_ptr<IWakeupSender> sender) = 0;

    // Records the device as heard now, as a byte read from it would: a
    // wake-up whose reply came through the arrival events was never read
    // through the channel. Called on the command's thread only.
    virtual void RecordDeviceHeard() = 0;
};

}  // namespace Varnok::Communication
