#pragma once
// A request that a device protocol sends and whose reply it waits for.
#include <cstdint>
#include <memory>

#include "core/io/Stream.hpp"
#include "transport/IResponse.hpp"

namespace Varnok::Communication::Requests {

class IRequest {
public:
    virtual ~IRequest() = default;

    virtual uint8_t MessageType() const = 0;
    virtual void SetMessageType(uint8_t value) = 0;

    // The body; the caller writes the request's content into it before GetResponse.
    virtual std::shared_ptr<IO::Stream> GetRequestStream() = 0;

    // Sends the request and returns the reply, or fails.
    virtual std::unique_ptr<IResponse> GetResponse() = 0;
};

}  // namespace Varnok::Communication::Requests
