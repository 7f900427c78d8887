#pragma once
// The Vor request frame (0x87, CRC-16 "Vor" high byte first, type, payload)
// and its exchange: up to 3 attempts, each after 20 ms, under the channel's
// lock. Replies carry no type of their own: the response takes the request's.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/io/MemoryStream.hpp"
#include "core/services/Clock.hpp"
#include "endpoint/vor/TeskarVorIRResponseReader.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/IRequest.hpp"
#include "transport/IResponse.hpp"

namespace Varnok::Communication::Teskar::Vor {

// A view over the reply as read: its bytes are shared with every stream it hands out.
class TeskarVorIRResponse final : public Requests::IResponse {
public:
    TeskarVorIRResponse(VorReplyReader::Frame frame, uint8_t messageType);

    uint8_t MessageType() const override { return messageType_; }
    // The payload without its first two bytes, read-only; it outlives the reply.
    std::shared_ptr<IO::Stream> GetResponseStream() const override;
    // The bytes after the start byte.
    std::span<const uint8_t> Payload() const { return frame_.Value.Payload; }

private:
    VorReplyReader::Frame frame_;
    uint8_t messageType_;
};

class TeskarVorIRRequest final : public Requests::IRequest {
public:
    static constexpr uint8_t RequestHeader = 0x87;
    static constexpr uint8_t ResponseHeader = 0x78;
    static constexpr int32_t Attempts = 3;
    static constexpr Services::Milliseconds AttemptPause{20};

    // A fixed-length reply of responseLength bytes. The channel must outlive the request.
    TeskarVorIRRequest(IRawCommunications& comLayer, int32_t responseLength,
                       Services::IClock& clock = Services::SystemClock::Instance());
    // A Vor reader's frame becomes the response as read; any other reader's payload is taken whole.
    TeskarVorIRRequest(IRawCommunications& comLayer, std::unique_ptr<Requests::IResponseReader> responseReader,
                       Services::IClock& clock = Services::SystemClock::Instance());

    uint8_t MessageType() const override { return messageType_; }
    void SetMessageType(uint8_t value) override { messageType_ = value; }
    std::shared_ptr<IO::Stream> GetRequestStream() override { return requestStream_; }

    // A time-out or a bad reply ends only its attempt; three of them are a
    // TimeoutException. Any other error (the port gone) passes at once.
    std::unique_ptr<Requests::IResponse> GetResponse() override;
    // The whole frame, the payload being the request stream's content.
    std::vector<uint8_t> BuildPacket() const;

    // Payload bytes the channel's block log must not show (sign-on word, key).
    // The request stream is zeroed once the exchange ends.
    void MarkBodySecret(std::size_t offset, std::size_t count);

private:
    VorReplyReader::Frame ReadReply();

    IRawCommunications& comLayer_;
    std::shared_ptr<IO::MemoryStream> requestStream_;
    std::unique_ptr<Requests::IResponseReader> responseReader_;
    // responseReader_ when it is a Vor reader.
    VorReplyReader* vorReader_ = nullptr;
    uint8_t messageType_ = 0;
    Services::IClock* clock_;
    std::vector<RedactedRange> secret_;
};

}  // namespace Varnok::Communication::Teskar::Vor
