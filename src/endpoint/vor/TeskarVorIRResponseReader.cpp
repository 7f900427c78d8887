#include "endpoint/vor/TeskarVorIRResponseReader.hpp"

#include <algorithm>
#include <functional>
#include <variant>

#include "core/Exceptions.hpp"
#include "endpoint/vor/VorFrames.hpp"

namespace Varnok::Communication::Teskar::Vor {

namespace {

// How long a poll of a channel that has nothing yet waits before asking again.
constexpr Services::Milliseconds PollPause{1};

// Carriers that wait raise a time-out themselves; on one that does not, -1
// means "nothing yet" and the search goes on for its whole time.
void FindStartByte(IRawCommunications& channel, uint8_t startByte, Services::IClock& clock) {
    const auto stopwatch = Services::Stopwatch::StartNew(clock);
    bool other = false;
    for (;;) {
        const int32_t value = channel.ReadByte();
        if (value == startByte) return;
        other = other || value >= 0;
        if (stopwatch.Elapsed() >= StartByteSearch) break;
        if (value < 0) clock.Sleep(PollPause);
    }
    if (!other) throw Exception("Serial port stream ended before a start byte was recieved");
    throw Exception("Unexpected data stream encountered");
}

// Appends exactly count bytes, however the channel splits them.
void ReadExactly(IRawCommunications& channel, std::vector<uint8_t>& bytes, std::size_t count, Services::IClock& clock) {
    const std::size_t at = bytes.size();
    bytes.resize(at + count);
    const auto stopwatch = Services::Stopwatch::StartNew(clock);
    std::size_t received = 0;
    while (received < count) {
        const int32_t n = channel.Read(bytes, at + received, count - received);
        if (n > 0) {
            received += std::min(static_cast<std::size_t>(n), count - received);
            continue;
        }
        if (stopwatch.Elapsed() >= StartByteSearch) throw Exception("Serial port stream ended while reading a reply");
        clock.Sleep(PollPause);
    }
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
        if (const auto* bad = std::get_if<Bad>(&decoded)) throw Exception(bad->Reason);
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
