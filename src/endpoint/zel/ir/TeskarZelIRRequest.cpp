#include "endpoint/zel/ir/TeskarZelIRRequest.hpp"

#include <utility>

namespace Varnok::Communication::Teskar::Zel {

TeskarZelIRRequest::TeskarZelIRRequest(IRawCommunications& channel, std::shared_ptr<Services::IClock> clock)
    : TeskarZelIRRequest(channel, 1, 1, std::move(clock)) {}

TeskarZelIRRequest::TeskarZelIRRequest(IRawCommunications& channel, int32_t attempts, int32_t readAttempts,
                                       std::shared_ptr<Services::IClock> clock)
    : IRRequest(channel, RequestHeader, ResponseHeader, attempts, readAttempts, std::move(clock)) {}

}  // namespace Varnok::Communication::Teskar::Zel
