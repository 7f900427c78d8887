/*
 * Fits the wider frame into the exchange that IRRequest::GetResponse runs: one packet serves all
 * attempts, then the overrides here make a reader per attempt and a response per reply. Packet,
 * reader and response must agree on the format, so they change together.
 */
#include "transport/ExtendedIRReqeust.hpp"

#include <utility>

#include "transport/ExtendedIRResponse.hpp"
#include "transport/ExtendedIRResponseReader.hpp"
#include "transport/frames/IRFrames.hpp"

namespace Varnok::Communication::Requests {

ExtendedIRReqeust::ExtendedIRReqeust(IRawCommunications& comLayer, uint8_t requestHeader, uint8_t responseHeader,
                                     int32_t attempts, int32_t readAttempts, Services::IClock& clock)
    : IRRequest(comLayer, requestHeader, responseHeader, attempts, readAttempts, clock) {}

std::vector<uint8_t> ExtendedIRReqeust::BuildPacket() {
    auto frame = Frames::ExtendedIRCodec::Encode(requestHeader, 0x00, MessageType(), RequestBody());
    // Leaves the stream at its end, so a body write after this appends instead of overwriting.
    requestStream->SetPosition(requestStream->Length());
    return frame;
}

std::unique_ptr<IResponse> ExtendedIRReqeust::CreateResponse(IResponseReader& reader) {
    // The family's own reader hands over a decoded frame; another reader's bare payload is parsed
    // by the response instead.
    if (auto* own = dynamic_cast<ExtendedIRResponseReader*>(&reader))
        return std::make_unique<ExtendedIRResponse>(own->ReadFrame());
    return std::make_unique<ExtendedIRResponse>(reader.ReadResponse());
}

std::unique_ptr<IResponseReader> ExtendedIRReqeust::CreateResponseReader() {
    return std::make_unique<ExtendedIRResponseReader>(comLayer, responseHeader, readAttempts, Clock());
}

}  // namespace Varnok::Communication::Requests
