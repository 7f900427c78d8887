#include "transport/IRReplyReading.hpp"

#include <algorithm>
#include <variant>

#include "core/Exceptions.hpp"
#include "transport/frames/IRFrames.hpp"

namespace Varnok::Communication::Requests::detail {

namespace {

// Carriers that wait raise a time-out when nothing comes. A search that heard
// nothing at all is silence, the one failure worth another attempt, whichever
// kind of carrier it was.
void FindStartByte(IRawCommunications& channel, uint8_t startByte, Services::IClock& clock,
                   Services::Milliseconds search) {
    switch (SearchStartByte(channel, startByte, clock, search)) {
        case StartByteSearch::Found: return;
        case StartByteSearch::Silence: throw TimeoutException();
        case StartByteSearch::OtherBytes: break;
    }
    throw ReplyException(
        "Unexpected data stream encountered. Please ensure the correct com port is selected for the IR head");
}

uint8_t ReadLengthByte(IRawCommunications& channel) {
    const int32_t value = channel.ReadByte();
    if (value < 0) throw ReplyException("Unexpected serial port end of stream while reading Length");
    return static_cast<uint8_t>(value);
}

void ReadPayload(IRawCommunications& channel, std::vector<uint8_t>& bytes, std::size_t count, Services::IClock& clock,
                 Services::Milliseconds timeout) {
    if (!ReadExactly(channel, bytes, count, clock, timeout))
        throw ReplyException("Unexpected serial port end of stream while reading Payload");
}

}  // namespace

StartByteSearch SearchStartByte(IRawCommunications& channel, uint8_t startByte, Services::IClock& clock,
                                Services::Milliseconds search) {
    const auto stopwatch = Services::Stopwatch::StartNew(clock);
    bool heard = false;
    for (;;) {
        const int32_t value = channel.ReadByte();
        if (value == startByte) return StartByteSearch::Found;
        heard = heard || value >= 0;
        if (stopwatch.Elapsed() >= search) break;
        if (value < 0) clock.Sleep(PollPause);
    }
    return heard ? StartByteSearch::OtherBytes : StartByteSearch::Silence;
}

bool ReadExactly(IRawCommunications& channel, std::vector<uint8_t>& bytes, std::size_t count, Services::IClock& clock,
                 Services::Milliseconds timeout) {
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
        if (stopwatch.Elapsed() >= timeout) return false;
        clock.Sleep(PollPause);
    }
    return true;
}

std::vector<uint8_t> RetryOnTimeout(int32_t attempts, const std::function<std::vector<uint8_t>()>& read) {
    for (int32_t attempt = 0; attempt < attempts; ++attempt) {
        try {
            return read();
        } catch (const TimeoutException&) {
            // the next read searches for the start byte afresh
        }
    }
    throw TimeoutException();
}

template <class Codec>
std::vector<uint8_t> ReadFrame(IRawCommunications& channel, uint8_t startByte, Services::IClock& clock,
                               Services::Milliseconds timeout) {
    FindStartByte(channel, startByte, clock, timeout);
    std::vector<uint8_t> bytes{startByte};
    for (;;) {
        const auto decoded = Codec::Decode(startByte, bytes);
        if (std::holds_alternative<typename Codec::Frame>(decoded))
            return std::vector<uint8_t>(bytes.begin() + Codec::HeaderLength, bytes.end());
        if (const auto* bad = std::get_if<Frames::Bad>(&decoded)) throw ReplyException(bad->Reason);
        // The length field byte by byte, as its end of stream is an error of its own.
        if (bytes.size() < Codec::HeaderLength)
            bytes.push_back(ReadLengthByte(channel));
        else
            ReadPayload(channel, bytes, std::get<Frames::NeedMore>(decoded).Count, clock, timeout);
    }
}

template std::vector<uint8_t> ReadFrame<Frames::ShortIRCodec>(IRawCommunications&, uint8_t, Services::IClock&,
                                                              Services::Milliseconds);
template std::vector<uint8_t> ReadFrame<Frames::ExtendedIRCodec>(IRawCommunications&, uint8_t, Services::IClock&,
                                                                 Services::Milliseconds);

}  // namespace Varnok::Communication::Requests::detail
