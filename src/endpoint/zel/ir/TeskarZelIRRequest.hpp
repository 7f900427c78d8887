#pragma once
#include <cstdint>
#include <memory>

#include "core/services/Clock.hpp"
#include "transport/IRRequest.hpp"

namespace Varnok::Communication::Teskar::Zel {

// The Zel edition's short frame: 0xB4 towards the endpoint, 0x4B back. One
// request object serves one exchange.
class TeskarZelIRRequest : public Requests::IRRequest {
public:
    static constexpr uint8_t RequestHeader = 0xB4;
    static constexpr uint8_t ResponseHeader = 0x4B;

    // One attempt, one read attempt. The channel must outlive the request.
    explicit TeskarZelIRRequest(IRawCommunications& channel,
                                Services::IClock& clock = Services::SystemClock::Instance());
    TeskarZelIRRequest(IRawCommunications& channel, int32_t attempts, int32_t readAttempts,
                       Services::IClock& clock = Services::SystemClock::Instance());

    // Keeps body bytes (a bootload password) out of the channel's block log.
    using Requests::IRRequest::MarkBodySecret;
};

}  // namespace Varnok::Communication::Teskar::Zel
