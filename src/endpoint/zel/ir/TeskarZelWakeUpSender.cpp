#include "endpoint/zel/ir/TeskarZelWakeUpSender.hpp"

#include <typeinfo>
#include <utility>
#include <vector>

#include "core/Exceptions.hpp"
#include "endpoint/zel/ir/TeskarZelIRRequest.hpp"
#include "transport/IRResponse.hpp"
#include "transport/IRResponseReader.hpp"

namespace Varnok::Communication::Teskar::Zel {

TeskarZelWakeUpSender::TeskarZelWakeUpSender(Services::IClock& clock) : clock_(&clock) {}

bool TeskarZelWakeUpSender::Wakeup(IRawCommunications& channel) {
    try {
        std::vector<uint8_t> burst(ZeroCount, 0x00);
        burst.push_back(WakeupByte);
        channel.Write(burst);
        Requests::IRResponseReader reader(channel, TeskarZelIRRequest::ResponseHeader, ReadAttempts, *clock_);
        const Requests::IRResponse response(reader.ReadFrame());
        return response.MessageType() == AwakeMessageType;
    } catch (const TimeoutException&) {
        return false;
    } catch (const ReplyException&) {
        // A bad reply (start byte, length, checksum, breaks) is not this
        // endpoint; any other failure (a port gone, a disposed channel) goes
        // to the caller.
        return false;
    }
}

}  // namespace Varnok::Communication::Teskar::Zel
