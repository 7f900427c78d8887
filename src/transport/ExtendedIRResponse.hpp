#pragma once
// The reply of the extended infrared frame: the bytes after the 16-bit length.
#include <cstdint>
#include <memory>
#include <vector>

#include "transport/IResponse.hpp"

namespace Varnok::Communication::Requests {

class ExtendedIRResponse : public IResponse {
public:
    // payload: flags, message type, body, checksum. Fewer than 2 bytes is an ArgumentException.
    explicit ExtendedIRResponse(std::vector<uint8_t> payload);

    uint8_t Flags() const { return flags_; }
    uint8_t MessageType() const override { return messageType_; }
    // The body alone: without the flags, the type byte and the checksum.
    std::shared_ptr<IO::Stream> GetResponseStream() const override;

    const std::vector<uint8_t>& Payload() const { return payload; }

protected:
    std::vector<uint8_t> payload;

private:
    uint8_t flags_;
    uint8_t messageType_;
};

}  // namespace Varnok::Communication::Requests
