/*
 * Reads one Vor reply through the shared frame loop, where the codec decides how many bytes belong
 * to it. The fixed reader gets that number at construction, the variable one leaves it to its
 * codec. ReadResponse is built on ReadFrame and serves callers that want plain bytes.
 */
#include "endpoint/vor/TeskarVorIRResponseReader.hpp"

#include "core/Exceptions.hpp"
#include "transport/IRReplyReading.hpp"

namespace Varnok::Communication::Teskar::Vor {

std::vector<uint8_t> VorReplyReader::ReadResponse() {
    const auto frame = ReadFrame();
    // Copied because the payload is a view over bytes the local frame holds.
    return std::vector<uint8_t>(frame.Value.Payload.begin(), frame.Value.Payload.end());
}

TeskarVorIRResponseReader::TeskarVorIRResponseReader(IRawCommunications& comLayer, uint8_t responseHeader,
                                                     int32_t payloadLength, Services::IClock& clock)
    : comLayer_(comLayer), responseHeader_(responseHeader), payloadLength_(payloadLength), clock_(&clock) {
    // ReadFrame casts the length to size_t, where -1 would become a huge count. Zero is valid: the
    // reply is then the start byte alone.
    if (payloadLength < 0) throw ArgumentOutOfRangeException("payloadLength");
}

VorReplyReader::Frame TeskarVorIRResponseReader::ReadFrame() {
    return Requests::detail::ReadFrame(comLayer_, responseHeader_, *clock_, StartByteSearch,
                                       VorFixedReplyCodec{static_cast<std::size_t>(payloadLength_)});
}

TeskarVorVariableIRResponseReader::TeskarVorVariableIRResponseReader(IRawCommunications& comLayer,
                                                                     uint8_t responseHeader, Services::IClock& clock)
    : comLayer_(comLayer), responseHeader_(responseHeader), clock_(&clock) {}

VorReplyReader::Frame TeskarVorVariableIRResponseReader::ReadFrame() {
    return Requests::detail::ReadFrame<VorVariableReplyCodec>(comLayer_, responseHeader_, *clock_, StartByteSearch);
}

}  // namespace Varnok::Communication::Teskar::Vor
