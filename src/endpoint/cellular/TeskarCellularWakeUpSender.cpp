/*
 * Sends the wake-up burst on a raw channel and judges from the framed reply whether the endpoint
 * is awake. The write, the frame read and the pause share one try block, so a time-out in any of
 * them also counts as not awake.
 */
#include "endpoint/cellular/TeskarCellularWakeUpSender.hpp"

#include <typeinfo>
#include <vector>

#include "core/Exceptions.hpp"
#include "endpoint/cellular/TeskarCelluarIRRequest.hpp"
#include "transport/ExtendedIRResponse.hpp"
#include "transport/ExtendedIRResponseReader.hpp"

namespace Varnok::Communication::Teskar::Cellular {

// Only the clock's address is kept, so the clock must outlive this sender.
TeskarCellularWakeUpSender::TeskarCellularWakeUpSender(Services::IClock& clock) : clock_(&clock) {}

bool TeskarCellularWakeUpSender::Wakeup(IRawCommunications& channel) {
    try {
        std::vector<uint8_t> burst(ZeroCount, 0x00);
        burst.push_back(WakeupByte);
        channel.Write(burst);
        Requests::ExtendedIRResponseReader reader(channel, TeskarCelluarIRRequest::ResponseHeader, ReadAttempts,
                                                  *clock_);
        const Requests::ExtendedIRResponse response(reader.ReadFrame());
        // A well-formed frame of another type also means not awake, and returns without the pause.
        if (response.MessageType() != AwakeMessageType) return false;
        clock_->Sleep(AwakePause);
        return true;
    } catch (const TimeoutException&) {
        return false;
    } catch (const ReplyException&) {
        // A bad reply is not this endpoint; any other failure goes to the caller.
        return false;
    } catch (const ArgumentException&) {
        return false;
    }
}

}  // namespace Varnok::Communication::Teskar::Cellular
