/*
 * Gives the shared IRRequest this edition's two header bytes. The shorter constructor passes 1 and
 * 1, so repeated attempts happen only when a caller asks for them.
 */
#include "endpoint/zel/ir/TeskarZelIRRequest.hpp"

#include <utility>

namespace Varnok::Communication::Teskar::Zel {

TeskarZelIRRequest::TeskarZelIRRequest(IRawCommunications& channel, Services::IClock& clock)
    : TeskarZelIRRequest(channel, 1, 1, clock) {}

TeskarZelIRRequest::TeskarZelIRRequest(IRawCommunications& channel, int32_t attempts, int32_t readAttempts,
                                       Services::IClock& clock)
    : IRRequest(channel, RequestHeader, ResponseHeader, attempts, readAttempts, clock) {}

}  // namespace Varnok::Communication::Teskar::Zel
