/*
 * Binds the shared infrared request to the register's two header bytes and single attempts.
 */
#include "transport/register/LCDRequest.hpp"

#include <utility>

namespace Varnok::Communication::LCDRegister::IR {

LCDRequest::LCDRequest(IRawCommunications& communications, Services::IClock& clock)
    : IRRequest(communications, RequestHeader, ResponseHeader, 1, 1, clock) {}

}  // namespace Varnok::Communication::LCDRegister::IR
