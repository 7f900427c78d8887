#pragma once
// A reply read from a device.
#include <cstdint>
#include <memory>

#include "core/io/Stream.hpp"

namespace Varnok::Communication::Requests {

class IResponse {
public:
    virtual ~IResponse() = default;

    virtual uint8_t MessageType() const = 0;

    // A new read-only stream over the reply body, positioned at its start;
    // reading past its end gives -1.
    virtual std::shared_ptr<IO::Stream> GetResponseStream() const = 0;
};

}  // namespace Varnok::Communication::Requests
