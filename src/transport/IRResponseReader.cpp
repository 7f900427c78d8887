#include "transport/IRResponseReader.hpp"

#include "transport/IRReplyReading.hpp"
#include "transport/frames/IRFrames.hpp"

namespace Varnok::Communication::Requests {

IRResponseReader::IRResponseReader(IRawCommunications& comLayer, uint8_t responseHeader, int32_t readAttempts,
                                   Services::IClock& clock)
    : comLayer(comLayer), responseHeader(responseHeader), readAttempts(readAttempts), clock_(&clock) {}

std::vector<uint8_t> IRResponseReader::ReadResponse() {
    return detail::RetryOnTimeout(readAttempts, [this] { return ReadResponseCore(); });
}

std::vector<uint8_t> IRResponseReader::ReadResponseCore() {
    return detail::ReadFrame<Frames::ShortIRCodec>(comLayer, responseHeader, *clock_, StartByteSearch);
}

}  // namespace Varnok::Communication::Requests
