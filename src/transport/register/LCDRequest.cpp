#include "transport/register/LCDRequest.hpp"

#include <utility>

namespace Varnok::Communication::LCDRegister::IR {

LCDRequest::LCDRequest(IRawCommunications& communications, std::shared_ptr<Services::IClock> clock)
    : IRRequest(communications, RequestHeader, ResponseHeader, 1, 1, std::move(clock)) {}

}  // namespace Varnok::Communication::LCDRegister::IR
