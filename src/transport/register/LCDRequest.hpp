#pragma once
#include <cstdint>
#include <memory>

#include "core/services/Clock.hpp"
#include "transport/IRRequest.hpp"

namespace Varnok::Communication::LCDRegister::IR {

// The register's short frame: 0x82 towards it, 0x28 back, one attempt and one
// read attempt (a silent register fails the operation at once).
class LCDRequest : public Requests::IRRequest {
public:
    static constexpr uint8_t RequestHeader = 0x82;
    static constexpr uint8_t ResponseHeader = 0x28;

    // The channel must outlive the request.
    explicit LCDRequest(IRawCommunications& communications,
                        Services::IClock& clock = Services::SystemClock::Instance());
};

}  // namespace Varnok::Communication::LCDRegister::IR
