#pragma once
#include <cstdint>

#include "core/services/Clock.hpp"
#include "transport/ExtendedIRReqeust.hpp"

namespace Varnok::Communication::Teskar::Cellular {

// The cellular edition's extended frame: 0xB4 towards the endpoint, 0x4B back.
class TeskarCelluarIRRequest : public Requests::ExtendedIRReqeust {
public:
    static constexpr uint8_t RequestHeader = 0xB4;
    static constexpr uint8_t ResponseHeader = 0x4B;

    // One attempt, one read attempt. The channel must outlive the request.
    explicit TeskarCelluarIRRequest(IRawCommunications& channel,
                                    Services::IClock& clock = Services::SystemClock::Instance());
    TeskarCelluarIRRequest(IRawCommunications& channel, int32_t attempts, int32_t readAttempts,
                           Services::IClock& clock = Services::SystemClock::Instance());

    // Keeps body bytes (a derived key) out of the channel's block log.
    using Requests::IRRequest::MarkBodySecret;
    using Requests::IRRequest::SecretFrameRanges;
};

}  // namespace Varnok::Communication::Teskar::Cellular
