/*
 * Runs the shared frame reading for both infrared families; ReadResponse is ReadFrame with the
 * header cut off and the rest copied.
 */
#include "transport/IRResponseReader.hpp"

#include "transport/IRReplyReading.hpp"

namespace Varnok::Communication::Requests {

template <class Codec, std::int64_t SearchMilliseconds>
std::vector<uint8_t> IRReplyReader<Codec, SearchMilliseconds>::ReadResponse() {
    const auto frame = ReadFrame();
    return std::vector<uint8_t>(frame.Bytes->begin() + Codec::HeaderLength, frame.Bytes->end());
}

template <class Codec, std::int64_t SearchMilliseconds>
typename IRReplyReader<Codec, SearchMilliseconds>::Frame IRReplyReader<Codec, SearchMilliseconds>::ReadFrame() {
    // Each retry is a full read into a new buffer, so the bytes of a timed-out read are dropped.
    return detail::RetryOnTimeout(
        readAttempts, [this] { return detail::ReadFrame<Codec>(comLayer, responseHeader, *clock_, StartByteSearch); });
}

// The template bodies are visible only here, so another codec or search time needs its own line.
template class IRReplyReader<Frames::ShortIRCodec, 20000>;
template class IRReplyReader<Frames::ExtendedIRCodec, 2000>;

}  // namespace Varnok::Communication::Requests
