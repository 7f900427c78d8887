/*
 * Sends one Vor request and turns the answer into a response. The payload gathers in the request
 * stream, BuildPacket encodes it with the current message type, and GetResponse writes the frame
 * and has ReadReply fetch the answer through the reader chosen at construction. The frame is built
 * once and the same bytes go out on each attempt, so the type, the payload and the secret ranges
 * must be set before GetResponse is called.
 */
#include "endpoint/vor/TeskarVorIRRequest.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

#include "core/Exceptions.hpp"
#include "endpoint/vor/TeskarVorIRResponseReader.hpp"
#include "endpoint/vor/VorFrames.hpp"
#include "transport/BlockLog.hpp"
#include "transport/frames/FrameBodyStream.hpp"

namespace Varnok::Communication::Teskar::Vor {

TeskarVorIRResponse::TeskarVorIRResponse(VorReplyReader::Frame frame, uint8_t messageType)
    : frame_(std::move(frame)), messageType_(messageType) {}

std::shared_ptr<IO::Stream> TeskarVorIRResponse::GetResponseStream() const {
    const auto payload = Payload();
    // The offset is capped at the payload's size, because a reply of the start byte alone has an
    // empty payload and a subspan from 2 would run past its end. Such a reply gives an empty
    // stream.
    return std::make_shared<Communication::Frames::FrameBodyStream>(
        frame_.Bytes, payload.subspan(std::min<std::size_t>(2, payload.size())));
}

TeskarVorIRRequest::TeskarVorIRRequest(IRawCommunications& comLayer, int32_t responseLength, Services::IClock& clock)
    : TeskarVorIRRequest(comLayer,
                         std::make_unique<TeskarVorIRResponseReader>(comLayer, ResponseHeader, responseLength, clock),
                         clock) {}

TeskarVorIRRequest::TeskarVorIRRequest(IRawCommunications& comLayer,
                                       std::unique_ptr<Requests::IResponseReader> responseReader,
                                       Services::IClock& clock)
    : comLayer_(comLayer),
      requestStream_(std::make_shared<IO::MemoryStream>()),
      responseReader_(std::move(responseReader)),
      clock_(&clock) {
    if (!responseReader_) throw ArgumentNullException("responseReader");
    // Null for any other kind of reader, which sends ReadReply down its second path.
    vorReader_ = dynamic_cast<VorReplyReader*>(responseReader_.get());
}

VorReplyReader::Frame TeskarVorIRRequest::ReadReply() {
    if (vorReader_ != nullptr) return vorReader_->ReadFrame();
    auto frame = Communication::Frames::ReceiveWhole<VorReply>(
        responseReader_->ReadResponse(), [](std::span<const uint8_t> payload) {
            return std::optional(VorReply{payload, payload.size() + 1});
        });
    return std::move(*frame);
}

std::vector<uint8_t> TeskarVorIRRequest::BuildPacket() const {
    auto payload = requestStream_->ToArray();
    auto frame = VorRequestCodec::Encode(messageType_, payload);
    // Clears only this local copy; the returned frame and the request stream still hold the
    // payload.
    OPENSSL_cleanse(payload.data(), payload.size());
    return frame;
}

void TeskarVorIRRequest::MarkBodySecret(std::size_t offset, std::size_t count) {
    // Callers count from the start of the payload, while the log masks positions in the whole
    // frame, hence the shift. A count of 0 adds no range, and GetResponse then leaves the stream
    // as it was.
    if (count > 0) secret_.push_back(RedactedRange{VorRequestCodec::PayloadOffset + offset, count});
}

std::unique_ptr<Requests::IResponse> TeskarVorIRRequest::GetResponse() {
    auto frame = BuildPacket();
    // Secrets leave no copy behind, however the exchange ends.
    struct Wipe {
        TeskarVorIRRequest& request;
        std::vector<uint8_t>& frame;
        ~Wipe() {
            if (request.secret_.empty()) return;
            OPENSSL_cleanse(frame.data(), frame.size());
            const auto length = static_cast<std::size_t>(request.requestStream_->Length());
            request.requestStream_->SetPosition(0);
            // Overwrites the content in place and keeps its length, so a second GetResponse on a
            // request with secrets would send zeros.
            request.requestStream_->Write(std::vector<uint8_t>(length, 0));
        }
    } wipe{*this, frame};

    const auto masked = BlockLog::WithIntegrity(secret_, {VorRequestCodec::CrcOffset, VorRequestCodec::CrcLength});

    // Held across all attempts and their pauses, so another exchange that takes this lock cannot
    // slip in between a request and its reply.
    std::lock_guard<Varnok::Locker> guard(comLayer_.Locker());
    for (int32_t attempt = 0; attempt < Attempts; ++attempt) {
        clock_->Sleep(AttemptPause);
        try {
            // Bytes left from an earlier attempt, such as a late reply, would otherwise be taken
            // for the answer to this one.
            comLayer_.DiscardInput();
            comLayer_.Write(frame, masked);
            return std::make_unique<TeskarVorIRResponse>(ReadReply(), messageType_);
        } catch (const TimeoutException&) {
            // the next attempt writes again
        } catch (const ReplyException&) {
            // A reply that never started or made no sense; any other failure
            // (a port gone) is not the endpoint's and goes to the caller.
        }
    }
    throw TimeoutException();
}

}  // namespace Varnok::Communication::Teskar::Vor
