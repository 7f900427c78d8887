#pragma once
// Reads an infrared reply of one frame family: the codec gives its framing
// and checks, the search time how long the start byte is looked for while
// other bytes keep coming.
//   IRResponseReader:         start byte, 8-bit length, payload, 20000 ms search
//   ExtendedIRResponseReader: start byte, 16-bit length, payload, 2000 ms search
// (ExtendedIRResponseReader.hpp). The payload's last byte is the 8-bit sum of
// everything before it.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/services/Clock.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/IResponseReader.hpp"
#include "transport/frames/IRFrames.hpp"
#include "transport/frames/ReceivedFrame.hpp"

namespace Varnok::Communication::Requests {

template <class Codec, std::int64_t SearchMilliseconds>
class IRReplyReader : public IResponseReader {
public:
    using Frame = Frames::ReceivedFrame<typename Codec::Frame>;
    static constexpr int32_t DefaultReadAttempts = 3;
    // How long a read looks for the start byte while other bytes keep coming.
    static constexpr Services::Milliseconds StartByteSearch{SearchMilliseconds};

    // The channel must outlive the reader.
    IRReplyReader(IRawCommunications& comLayer, uint8_t responseHeader, int32_t readAttempts = DefaultReadAttempts,
                  Services::IClock& clock = Services::SystemClock::Instance())
        : comLayer(comLayer), responseHeader(responseHeader), readAttempts(readAttempts), clock_(&clock) {}

    // Up to readAttempts reads; only a time-out starts another one. The
    // payload: everything after the length field, checksum included.
    std::vector<uint8_t> ReadResponse() override;
    // The same read, as the decoded frame over the bytes read (what the
    // request classes make their responses of).
    Frame ReadFrame();

protected:
    IRawCommunications& comLayer;
    uint8_t responseHeader;
    int32_t readAttempts;

private:
    Services::IClock* clock_;
};

using IRResponseReader = IRReplyReader<Frames::ShortIRCodec, 20000>;

extern template class IRReplyReader<Frames::ShortIRCodec, 20000>;
extern template class IRReplyReader<Frames::ExtendedIRCodec, 2000>;

}  // namespace Varnok::Communication::Requests
