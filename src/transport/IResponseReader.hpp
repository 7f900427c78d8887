#pragma once
// Reads and checks one reply frame from a channel.
#include <cstdint>
#include <vector>

namespace Varnok::Communication::Requests {

class IResponseReader {
public:
    virtual ~IResponseReader() = default;

    // The checked payload of one reply (everything after the length field,
    // checksum included), or fails.
    virtual std::vector<uint8_t> ReadResponse() = 0;
};

}  // namespace Varnok::Communication::Requests
