#include "transport/register/LCDWakeUpSender.hpp"

#include <utility>
#include <vector>

#include "core/Exceptions.hpp"
#include "transport/ArrivingBytes.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/IRResponse.hpp"
#include "transport/IRResponseReader.hpp"
#include "transport/register/LCDRequest.hpp"

namespace Varnok::Communication::LCDRegister::IR {

namespace {

// Between the bytes of an answer that began, as long as the port would wait.
constexpr Services::Milliseconds ByteTimeout{
    Ostrel::Communication::ConfiguredRawIRSerialCommunications::ReadTimeoutMilliseconds};

}  // namespace

LCDWakeUpSender::LCDWakeUpSender(Services::IClock& clock) : clock_(&clock) {}

bool LCDWakeUpSender::Wakeup(IRawCommunications& communications) {
    ArrivingBytes arriving(communications, *clock_, ByteTimeout);
    std::vector<uint8_t> burst(ZeroCount, 0x00);
    burst.push_back(WakeupByte);
    arriving.Write(burst);
    if (!arriving.WaitForBytes(SilenceWindow)) return false;

    Requests::IRResponseReader reader(arriving, LCDRequest::ResponseHeader, ReadAttempts, *clock_);
    try {
        // The reply's type says nothing here; only the first body byte counts.
        const Requests::IRResponse response(reader.ReadFrame());
        return response.GetResponseStream()->ReadByte() == Awake;
    } catch (const TimeoutException&) {
        return false;
    }
}

}  // namespace Varnok::Communication::LCDRegister::IR
