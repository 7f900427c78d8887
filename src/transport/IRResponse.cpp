#include "transport/IRResponse.hpp"

#include <utility>

#include "core/Exceptions.hpp"
#include "core/io/MemoryStream.hpp"

namespace Varnok::Communication::Requests {

namespace {
uint8_t FirstByte(const std::vector<uint8_t>& payload) {
    if (payload.empty()) throw ArgumentException("An IR reply needs at least its message type.", "payload");
    return payload[0];
}
}  // namespace

IRResponse::IRResponse(std::vector<uint8_t> payload) : payload(std::move(payload)) {
    messageType_ = FirstByte(this->payload);
}

std::shared_ptr<IO::Stream> IRResponse::GetResponseStream() const {
    // Type byte first, checksum last; a payload without a checksum has no body.
    const std::size_t bodyLength = payload.size() >= 2 ? payload.size() - 2 : 0;
    return std::make_shared<IO::MemoryStream>(std::span<const uint8_t>(payload).subspan(1, bodyLength), false);
}

}  // namespace Varnok::Communication::Requests
