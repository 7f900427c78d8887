/*
 * Binds the extended request to the cellular header bytes; the shorter constructor delegates to
 * the longer one, so the headers are passed to the base in one place.
 */
#include "endpoint/cellular/TeskarCelluarIRRequest.hpp"

namespace Varnok::Communication::Teskar::Cellular {

TeskarCelluarIRRequest::TeskarCelluarIRRequest(IRawCommunications& channel, Services::IClock& clock)
    : TeskarCelluarIRRequest(channel, 1, 1, clock) {}

TeskarCelluarIRRequest::TeskarCelluarIRRequest(IRawCommunications& channel, int32_t attempts, int32_t readAttempts,
                                               Services::IClock& clock)
    : ExtendedIRReqeust(channel, RequestHeader, ResponseHeader, attempts, readAttempts, clock) {}

}  // namespace Varnok::Communication::Teskar::Cellular
