#pragma once
// Reads the extended infrared reply: start byte, 16-bit little-endian length,
// payload (flags, type, body) whose last byte is the 8-bit sum of everything before it.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/services/Clock.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/IResponseReader.hpp"

namespace Varnok::Communication::Requests {

class ExtendedIRResponseReader : public IResponseReader {
public:
    static constexpr int32_t DefaultReadAttempts = 3;
    static constexpr Services::Milliseconds StartByteSearch{2000};

    // The channel must outlive the reader.
    ExtendedIRResponseReader(IRawCommunications& comLayer, uint8_t responseHeader,
                             int32_t readAttempts = DefaultReadAttempts,
                             Services::IClock& clock = Services::SystemClock::Instance());

    // Up to readAttempts reads; only a time-out starts another one.
    std::vector<uint8_t> ReadResponse() override;

protected:
    virtual std::vector<uint8_t> ReadResponseCore();

    IRawCommunications& comLayer;
    uint8_t responseHeader;
    int32_t readAttempts;

private:
    Services::IClock* clock_;
};

}  // namespace Varnok::Communication::Requests
