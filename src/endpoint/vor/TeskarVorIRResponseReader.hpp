#pragma once
// The two readers of Vor replies: a fixed number of bytes after the start
// byte, or two bytes, a length byte and that many bytes (profile frames).
// Both search for the start byte for up to 2000 ms.
#include <cstdint>
#include <vector>

#include "core/services/Clock.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/IResponseReader.hpp"

namespace Varnok::Communication::Teskar::Vor {

inline constexpr Services::Milliseconds StartByteSearch{2000};

class TeskarVorIRResponseReader final : public Requests::IResponseReader {
public:
    // The channel must outlive the reader.
    TeskarVorIRResponseReader(IRawCommunications& comLayer, uint8_t responseHeader, int32_t payloadLength,
                              Services::IClock& clock = Services::SystemClock::Instance());

    // The payloadLength bytes after the start byte. Nothing but the start byte
    // is checked. Fails with "Serial port stream ended before a start byte was
    // recieved" when nothing comes, "Unexpected data stream encountered" when
    // other bytes come instead.
    std::vector<uint8_t> ReadResponse() override;

private:
    IRawCommunications& comLayer_;
    uint8_t responseHeader_;
    int32_t payloadLength_;
    Services::IClock* clock_;
};

class TeskarVorVariableIRResponseReader final : public Requests::IResponseReader {
public:
    TeskarVorVariableIRResponseReader(IRawCommunications& comLayer, uint8_t responseHeader,
                                      Services::IClock& clock = Services::SystemClock::Instance());

    // The L + 3 bytes after the start byte: two bytes, L, then L bytes.
    std::vector<uint8_t> ReadResponse() override;

private:
    IRawCommunications& comLayer_;
    uint8_t responseHeader_;
    Services::IClock* clock_;
};

}  // namespace Varnok::Communication::Teskar::Vor
