#include "transport/register/LCDWakeUpSender.hpp"

#include <utility>
#include <vector>

#include "core/Exceptions.hpp"
#include "transport/IRResponse.hpp"
#include "transport/IRResponseReader.hpp"
#include "transport/register/LCDRequest.hpp"

namespace Varnok::Communication::LCDRegister::IR {

LCDWakeUpSender::LCDWakeUpSender(Services::IClock& clock) : clock_(&clock) {}

bool LCDWakeUpSender::Wakeup(IRawCommunications& communications) {
    std::vector<uint8_t> burst(ZeroCount, 0x00);
    burst.push_back(WakeupByte);
    communications.Write(burst);

    std::vector<uint8_t> payload;
    try {
        Requests::IRResponseReader reader(communications, LCDRequest::ResponseHeader, ReadAttempts, *clock_);
        payload = reader.ReadResponse();
    } catch (const TimeoutException&) {
        return false;
    }
    // The reply's type says nothing here; only the first body byte counts.
    const Requests::IRResponse response(std::move(payload));
    return response.GetResponseStream()->ReadByte() == Awake;
}

}  // namespace Varnok::Communication::LCDRegister::IR
