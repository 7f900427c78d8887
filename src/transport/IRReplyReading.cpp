#include "transport/IRReplyReading.hpp"

#include <algorithm>

namespace Varnok::Communication::Requests::detail {

StartByteSearch SearchStartByte(IRawCommunications& channel, uint8_t startByte, Services::IClock& clock,
                                Services::Milliseconds search) {
    const auto stopwatch = Services::Stopwatch::StartNew(clock);
    bool heard = false;
    for (;;) {
        const auto left = search - stopwatch.Elapsed();
        const int32_t value = channel.ReadByteWithin(std::max(left, Services::Milliseconds{0}));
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
        // A read waits no longer than what is left, so a reply that trickles
        // is refused at its deadline, not a port's read time-out after it.
        const auto left = std::max(timeout - stopwatch.Elapsed(), Services::Milliseconds{0});
        const int32_t n = channel.ReadWithin(bytes, at + received, count - received, left);
        if (n > 0) received += std::min(static_cast<std::size_t>(n), count - received);
        if (received == count) return true;
        if (stopwatch.Elapsed() >= timeout) return false;
        if (n <= 0) clock.Sleep(PollPause);
    }
    return true;
}

// Carriers that wait raise a time-out when nothing comes, whatever the family.
// A search that heard nothing at all is silence: for some families the one
// failure worth another read, for others a reply error of its own.
void FindStartByte(IRawCommunications& channel, uint8_t startByte, Services::IClock& clock,
                   Services::Milliseconds search, const Frames::SessionTexts& texts) {
    switch (SearchStartByte(channel, startByte, clock, search)) {
        case StartByteSearch::Found: return;
        case StartByteSearch::Silence:
            if (texts.Silence == nullptr) throw TimeoutException();
            throw ReplyException(texts.Silence);
        case StartByteSearch::OtherBytes: break;
    }
    throw ReplyException(texts.OtherBytes);
}

void ReadMore(IRawCommunications& channel, std::vector<uint8_t>& bytes, std::size_t count, Services::IClock& clock,
              Services::Milliseconds timeout, const Frames::SessionTexts& texts) {
    // The length field byte by byte, as its end of stream is an error of its own.
    if (bytes.size() < texts.ByteByByteUpTo) {
        const auto stopwatch = Services::Stopwatch::StartNew(clock);
        const int32_t value = channel.ReadByteWithin(std::max(timeout, Services::Milliseconds{0}));
        if (value < 0) {
            // A carrier that waited out the window heard silence; one that
            // does not wait is at the end of its stream.
            if (stopwatch.Elapsed() >= timeout) throw TimeoutException();
            throw ReplyException(texts.EndInLength);
        }
        bytes.push_back(static_cast<uint8_t>(value));
        return;
    }
    if (!ReadExactly(channel, bytes, count, clock, timeout)) throw ReplyException(texts.EndInPayload);
}

void ThrowBad(const Frames::Bad& bad) { throw ReplyException(bad.Reason); }

}  // namespace Varnok::Communication::Requests::detail
