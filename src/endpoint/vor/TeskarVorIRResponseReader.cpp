#include "endpoint/vor/TeskarVorIRResponseReader.hpp"

#include <algorithm>
#include <functional>
#include <variant>

#include "core/Exceptions.hpp"
#include "endpoint/vor/VorFrames.hpp"
#include "transport/IRReplyReading.hpp"

namespace Varnok::Communication::Teskar::Vor {

namespace {

namespace Search = Requests::detail;

void FindStartByte(IRawCommunications& channel, uint8_t startByte, Services::IClock& clock) {
    switch (Search::SearchStartByte(channel, startByte, clock, StartByteSearch)) {
        case Search::StartByteSearch::Found: return;
        case Search::StartByteSearch::Silence:
            throw ReplyException("Serial port stream ended before a start byte was recieved");
        case Search::StartByteSearch::OtherBytes: break;
    }
    throw ReplyException("Unexpected data stream encountered");
}

void ReadExactly(IRawCommunications& channel, std::vector<uint8_t>& bytes, std::size_t count, Services::IClock& clock) {
    if (!Search::ReadExactly(channel, bytes, count, clock, StartByteSearch))
        throw ReplyException("Serial port stream ended while reading a reply");
}

// The session loop over a reply codec: find the start byte, then read what
// the codec asks for until it answers.
std::vector<uint8_t> ReadReply(IRawCommunications& channel, uint8_t startByte, Services::IClock& clock,
                               const std::function<Decoded<VorReply>(std::span<const uint8_t>)>& decode) {
    FindStartByte(channel, startByte, clock);
    std::vector<uint8_t> bytes{startByte};
    for (;;) {
        const auto decoded = decode(bytes);
        if (const auto* reply = std::get_if<VorReply>(&decoded))
            return std::vector<uint8_t>(reply->Payload.begin(), reply->Payload.end());
        if (const auto* bad = std::get_if<Bad>(&decoded)) throw ReplyException(bad->Reason);
        ReadExactly(channel, bytes, std::get<NeedMore>(decoded).Count, clock);
    }
}

}  // namespace

TeskarVorIRResponseReader::TeskarVorIRResponseReader(IRawCommunications& comLayer, uint8_t responseHeader,
                                                     int32_t payloadLength, Services::IClock& clock)
    : comLayer_(comLayer), responseHeader_(responseHeader), payloadLength_(payloadLength), clock_(&clock) {
    if (payloadLength < 0) throw ArgumentOutOfRangeException("payloadLength");
}

std::vector<uint8_t> TeskarVorIRResponseReader::ReadResponse() {
    const auto length = static_cast<std::size_t>(payloadLength_);
    return ReadReply(comLayer_, responseHeader_, *clock_, [this, length](std::span<const uint8_t> bytes) {
        return VorFixedReplyCodec::Decode(responseHeader_, length, bytes);
    });
}

TeskarVorVariableIRResponseReader::TeskarVorVariableIRResponseReader(IRawCommunications& comLayer,
                                                                     uint8_t responseHeader, Services::IClock& clock)
    : comLayer_(comLayer), responseHeader_(responseHeader), clock_(&clock) {}

std::vector<uint8_t> TeskarVorVariableIRResponseReader::ReadResponse() {
    return ReadReply(comLayer_, responseHeader_, *clock_, [this](std::span<const uint8_t> bytes) {
        return VorVariableReplyCodec::Decode(responseHeader_, bytes);
    });
}

}  // namespace Varnok::Communication::Teskar::Vor
