#include "transport/ExtendedIRReqeust.hpp"

#include <string>
#include <utility>

#include "core/Exceptions.hpp"
#include "core/io/RollingChecksumStream.hpp"
#include "transport/ExtendedIRResponse.hpp"
#include "transport/ExtendedIRResponseReader.hpp"

namespace Varnok::Communication::Requests {

ExtendedIRReqeust::ExtendedIRReqeust(IRawCommunications& comLayer, uint8_t requestHeader, uint8_t responseHeader,
                                     int32_t attempts, int32_t readAttempts, Services::IClock& clock)
    : IRRequest(comLayer, requestHeader, responseHeader, attempts, readAttempts, clock) {}

std::vector<uint8_t> ExtendedIRReqeust::BuildPacket() {
    const auto body = RequestBody();
    if (body.size() > MaxBodyLength)
        throw InvalidOperationException("The request body of " + std::to_string(body.size()) +
                                        " bytes does not fit an extended IR frame (at most " +
                                        std::to_string(MaxBodyLength) + " bytes).");
    const auto length = static_cast<uint16_t>(body.size() + 3);
    IO::RollingChecksumStream frame;
    frame.WriteByte(requestHeader);
    frame.WriteByte(static_cast<uint8_t>(length & 0xFF));
    frame.WriteByte(static_cast<uint8_t>(length >> 8));
    frame.WriteByte(0x00);  // flags
    frame.WriteByte(MessageType());
    frame.Write(std::span<const uint8_t>(body));
    frame.WriteCheckSum();
    requestStream->SetPosition(requestStream->Length());
    return frame.ToArray();
}

std::unique_ptr<IResponse> ExtendedIRReqeust::CreateResponse(std::vector<uint8_t> payload) {
    return std::make_unique<ExtendedIRResponse>(std::move(payload));
}

std::unique_ptr<IResponseReader> ExtendedIRReqeust::CreateResponseReader() {
    return std::make_unique<ExtendedIRResponseReader>(comLayer, responseHeader, readAttempts, Clock());
}

}  // namespace Varnok::Communication::Requests
