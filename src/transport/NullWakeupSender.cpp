/*
 * Reports the device as awake without using the channel.
 */
#include "transport/NullWakeupSender.hpp"

namespace Varnok::Communication {

bool NullWakeupSender::Wakeup(IRawCommunications&) { return true; }

}  // namespace Varnok::Communication
