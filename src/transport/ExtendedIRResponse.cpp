#include "transport/ExtendedIRResponse.hpp"

#include <utility>

#include "core/Exceptions.hpp"
#include "core/io/MemoryStream.hpp"

namespace Varnok::Communication::Requests {

ExtendedIRResponse::ExtendedIRResponse(std::vector<uint8_t> payload) : payload(std::move(payload)) {
    if (this->payload.size() < 2)
        throw ArgumentException("An extended IR reply needs at least its flags and message type.", "payload");
    flags_ = this->payload[0];
    messageType_ = this->payload[1];
}

std::shared_ptr<IO::Stream> ExtendedIRResponse::GetResponseStream() const {
    // Flags and type first, checksum last; a payload without a checksum has no body.
    const std::size_t bodyLength = payload.size() >= 3 ? payload.size() - 3 : 0;
    return std::make_shared<IO::MemoryStream>(std::span<const uint8_t>(payload).subspan(2, bodyLength), false);
}

}  // namespace Varnok::Communication::Requests
