#pragma once
// The reply of the short infrared frame: the bytes after the length byte.
#include <cstdint>
#include <memory>
#include <vector>

#include "transport/IResponse.hpp"

namespace Varnok::Communication::Requests {

class IRResponse : public IResponse {
public:
    // payload: message type, body, checksum. An empty payload is an ArgumentException.
    explicit IRResponse(std::vector<uint8_t> payload);

    uint8_t MessageType() const override { return messageType_; }
    // The body alone: without the type byte and the checksum.
    std::shared_ptr<IO::Stream> GetResponseStream() const override;

    const std::vector<uint8_t>& Payload() const { return payload; }

protected:
    std::vector<uint8_t> payload;

private:
    uint8_t messageType_;
};

}  // namespace Varnok::Communication::Requests
