#pragma once
// The extended infrared request frame: start byte, 16-bit little-endian length
// (body + 3), flags 0x00, type, body, 8-bit sum. Same exchange as IRRequest.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "transport/IRRequest.hpp"
#include "transport/frames/IRFrames.hpp"

namespace Varnok::Communication::Requests {

class ExtendedIRReqeust : public IRRequest {
public:
    static constexpr std::size_t MaxBodyLength = Frames::ExtendedIRCodec::MaxBodyLength;

    ExtendedIRReqeust(IRawCommunications& comLayer, uint8_t requestHeader, uint8_t responseHeader, int32_t attempts = 1,
                      int32_t readAttempts = 1, Services::IClock& clock = Services::SystemClock::Instance());

    std::vector<uint8_t> BuildPacket() override;

protected:
    std::unique_ptr<IResponse> CreateResponse(IResponseReader& reader) override;
    std::unique_ptr<IResponseReader> CreateResponseReader() override;
    std::size_t BodyOffset() const override { return 5; }
};

}  // namespace Varnok::Communication::Requests
