#pragma once
// Short status of encoder registers with a display. A 3-byte status carries
// the register's own flags in byte 2.
#include "endpoint/zel/status/ZelStatus.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

class XLCDStatus : public ZelStatus {
public:
    XLCDStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData);

    bool BadEncoder = false;
    bool EncoderEndOfLife = false;
    bool EncoderError = false;
    bool EncoderProgrammed = false;
    bool EncoderRemoval = false;
    bool EncoderTamper = false;
    bool EncoderTemperature = false;
    bool Leak = false;
    bool ReverseFlow = false;

    std::uint32_t EstimatedRollover() const override;
    void CollectStatusIncators(std::vector<StatusIndicator>& indicators) const override;
    void Format() override;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
