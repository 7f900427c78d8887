#pragma once
// The short infrared request frame and the exchange discipline shared by every
// infrared protocol: start byte, length (body + 2), type, body, 8-bit sum.
// Device commands derive from it, set MessageType, write the body into
// GetRequestStream() and call GetResponse().
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/io/MemoryStream.hpp"
#include "core/services/Clock.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/IRequest.hpp"
#include "transport/IResponse.hpp"
#include "transport/IResponseReader.hpp"
#include "transport/frames/IRFrames.hpp"

namespace Varnok::Communication::Requests {

class IRRequest : public IRequest {
public:
    static constexpr uint8_t BreakMessageType = 0xFF;
    static constexpr Services::Milliseconds AttemptPause{10};
    static constexpr Services::Milliseconds BreakPause{3000};
    static constexpr std::size_t MaxBodyLength = Frames::ShortIRCodec::MaxBodyLength;

    // The channel must outlive the request.
    IRRequest(IRawCommunications& comLayer, uint8_t requestHeader, uint8_t responseHeader, int32_t attempts = 1,
              int32_t readAttempts = 1, Services::IClock& clock = Services::SystemClock::Instance());
    ~IRRequest() override = default;
    IRRequest(const IRRequest&) = delete;
    IRRequest& operator=(const IRRequest&) = delete;

    uint8_t MessageType() const override { return messageType_; }
    void SetMessageType(uint8_t value) override { messageType_ = value; }
    std::shared_ptr<IO::Stream> GetRequestStream() override { return requestStream; }

    // Holds the channel's Locker for the whole exchange; only time-outs are retried.
    std::unique_ptr<IResponse> GetResponse() override;

    // The frame as written; the body stream is not consumed. A body too long
    // for the length field is an InvalidOperationException.
    virtual std::vector<uint8_t> BuildPacket();

    // Pauses and read waits run on this clock.
    Services::IClock& Clock() const { return *clock_; }
    void SetClock(Services::IClock& clock);

protected:
    // Reads one reply with reader (made by CreateResponseReader for the
    // exchange step) and makes it this family's response: a view over the
    // frame the family's own reader decoded, or over the payload that any
    // other reader returns.
    virtual std::unique_ptr<IResponse> CreateResponse(IResponseReader& reader);
    virtual std::unique_ptr<IResponseReader> CreateResponseReader();
    // Where BuildPacket places the first body byte.
    virtual std::size_t BodyOffset() const { return 3; }

    // Drops stale input, then one write and read, with the single resend after a break.
    std::unique_ptr<IResponse> GetResponseCore(std::span<const uint8_t> frame, std::span<const RedactedRange> redacted);

    // Marks body bytes (offsets within the request stream) that the channel's
    // block log must not show: keys, passwords.
    void MarkBodySecret(std::size_t offset, std::size_t count);
    // The marked ranges as offsets of a frame over a body of bodyLength bytes.
    std::vector<RedactedRange> SecretFrameRanges(std::size_t bodyLength) const;

    // The body as it stands, whatever the stream's position.
    std::vector<uint8_t> RequestBody() const { return requestStream->ToArray(); }

    IRawCommunications& comLayer;
    uint8_t requestHeader;
    std::shared_ptr<IO::MemoryStream> requestStream;
    uint8_t responseHeader;
    int32_t attempts;
    int32_t readAttempts;

private:
    uint8_t messageType_ = 0;
    Services::IClock* clock_;
    std::vector<RedactedRange> secretBody_;
};

}  // namespace Varnok::Communication::Requests
