#pragma once
// The two readers of Vor replies: a fixed number of bytes after the start
// byte, or two bytes, a length byte and that many bytes (profile frames).
// Both are the shared session loop over their codec, searching for the start
// byte for up to 2000 ms.
#include <cstdint>
#include <vector>

#include "core/services/Clock.hpp"
#include "endpoint/vor/VorFrames.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/IResponseReader.hpp"
#include "transport/frames/ReceivedFrame.hpp"

namespace Varnok::Communication::Teskar::Vor {

inline constexpr Services::Milliseconds StartByteSearch{2000};

// Fails with "Serial port stream ended before a start byte was recieved" when
// nothing comes, "Unexpected data stream encountered" when other bytes come
// instead.
class VorReplyReader : public Requests::IResponseReader {
public:
    using Frame = Communication::Frames::ReceivedFrame<VorReply>;

    // The payload: the bytes after the start byte.
    std::vector<uint8_t> ReadResponse() final;
    // The same read, as the frame over the bytes read.
    virtual Frame ReadFrame() = 0;
};

class TeskarVorIRResponseReader final : public VorReplyReader {
public:
    // The channel must outlive the reader.
    TeskarVorIRResponseReader(IRawCommunications& comLayer, uint8_t responseHeader, int32_t payloadLength,
                              Services::IClock& clock = Services::SystemClock::Instance());

    // The payloadLength bytes after the start byte; nothing but the start byte is checked.
    Frame ReadFrame() override;

private:
    IRawCommunications& comLayer_;
    uint8_t responseHeader_;
    int32_t payloadLength_;
    Services::IClock* clock_;
};

class TeskarVorVariableIRResponseReader final : public VorReplyReader {
public:
    TeskarVorVariableIRResponseReader(IRawCommunications& comLayer, uint8_t responseHeader,
                                      Services::IClock& clock = Services::SystemClock::Instance());

    // The L + 3 bytes after the start byte: two bytes, L, then L bytes.
    Frame ReadFrame() override;

private:
    IRawCommunications& comLayer_;
    uint8_t responseHeader_;
    Services::IClock* clock_;
};

}  // namespace Varnok::Communication::Teskar::Vor
