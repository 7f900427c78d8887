/*
 * Runs a request and reply exchange over a shared channel: GetResponse builds the frame once,
 * takes the channel's lock and tries until a reply comes or the attempts run out. GetResponseCore
 * does one attempt, with its own handling of a break reply. Derived frames change the layout
 * through the virtual methods, while locking, pauses and retries stay here. Message type, body and
 * secret marks must be set before GetResponse, as later changes miss the frame already built.
 */
#include "transport/IRRequest.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

#include "core/Exceptions.hpp"
#include "transport/BlockLog.hpp"
#include "transport/IRResponse.hpp"
#include "transport/IRResponseReader.hpp"
#include "transport/frames/IRFrames.hpp"

namespace Varnok::Communication::Requests {

IRRequest::IRRequest(IRawCommunications& comLayer, uint8_t requestHeader, uint8_t responseHeader, int32_t attempts,
                     int32_t readAttempts, Services::IClock& clock)
    : comLayer(comLayer),
      requestHeader(requestHeader),
      requestStream(std::make_shared<IO::MemoryStream>()),
      responseHeader(responseHeader),
      attempts(attempts),
      readAttempts(readAttempts),
      clock_(&clock) {}

void IRRequest::SetClock(Services::IClock& clock) { clock_ = &clock; }

std::vector<uint8_t> IRRequest::BuildPacket() {
    auto frame = Frames::ShortIRCodec::Encode(requestHeader, MessageType(), RequestBody());
    requestStream->SetPosition(requestStream->Length());
    return frame;
}

std::unique_ptr<IResponse> IRRequest::CreateResponse(IResponseReader& reader) {
    if (auto* own = dynamic_cast<IRResponseReader*>(&reader)) return std::make_unique<IRResponse>(own->ReadFrame());
    return std::make_unique<IRResponse>(reader.ReadResponse());
}

std::unique_ptr<IResponseReader> IRRequest::CreateResponseReader() {
    // The request's readAttempts, 1 unless set, replaces the reader's own default of 3.
    return std::make_unique<IRResponseReader>(comLayer, responseHeader, readAttempts, *clock_);
}

std::unique_ptr<IResponse> IRRequest::GetResponse() {
    // Built before the lock is taken, so an encoding error leaves the channel untouched. The sum's
    // range goes along with the secret ones, because next to visible bytes it would give away a
    // single hidden one.
    const auto frame = BuildPacket();
    // Both IR frame kinds end with their one-byte sum.
    const auto redacted = BlockLog::WithIntegrity(SecretFrameRanges(static_cast<std::size_t>(requestStream->Length())),
                                                  {frame.size() - 1, 1});

    // Held through the pauses as well, so no other user of the lock can slip a request between a
    // write and its reply.
    std::lock_guard<Varnok::Locker> guard(comLayer.Locker());
    for (int32_t attempt = 0; attempt < attempts; ++attempt) {
        clock_->Sleep(AttemptPause);
        try {
            return GetResponseCore(frame, redacted);
        } catch (const TimeoutException&) {
            // only silence earns another attempt
        }
    }
    // Also reached, without any write, when attempts is 0 or less.
    throw TimeoutException();
}

std::unique_ptr<IResponse> IRRequest::GetResponseCore(std::span<const uint8_t> frame,
                                                      std::span<const RedactedRange> redacted) {
    auto reader = CreateResponseReader();
    // A late answer to an earlier request must not pass for this one's.
    comLayer.DiscardInput();
    comLayer.Write(frame, redacted);
    auto response = CreateResponse(*reader);
    if (response->MessageType() != BreakMessageType) return response;

    // The device declined for now; it gets one more chance.
    clock_->Sleep(BreakPause);
    // The resend belongs to the same attempt, yet if it meets silence the time-out still reaches
    // GetResponse, which may start another.
    comLayer.Write(frame, redacted);
    response = CreateResponse(*reader);
    if (response->MessageType() == BreakMessageType)
        throw ReplyException("Backing off IR communication because device has sent two breaks in a row.");
    return response;
}

void IRRequest::MarkBodySecret(std::size_t offset, std::size_t count) {
    if (count > 0) secretBody_.push_back(RedactedRange{offset, count});
}

std::vector<RedactedRange> IRRequest::SecretFrameRanges(std::size_t bodyLength) const {
    std::vector<RedactedRange> ranges;
    for (const auto& range : secretBody_) {
        // Must come before the unsigned subtraction below, which would wrap for a range past the
        // end.
        if (range.Offset >= bodyLength) continue;
        // With a 10-byte body, offset 8 and count 5 are clipped to 2 bytes, which the short frame
        // holds from index 3 + 8 = 11.
        const std::size_t count = std::min(range.Count, bodyLength - range.Offset);
        ranges.push_back(RedactedRange{BodyOffset() + range.Offset, count});
    }
    return ranges;
}

}  // namespace Varnok::Communication::Requests
