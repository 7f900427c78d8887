#pragma once
// Short status of magnetic flow meter endpoints: the bits of the encoder
// status, reported in an order of their own.
#include "endpoint/zel/status/ZelStatus.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

class MagMeterStatus : public ZelStatus {
public:
    MagMeterStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData);

    bool BadEncoder = false;
    bool EncoderError = false;
    bool Leak = false;
    bool ReverseFlow = false;

    void CollectStatusIncators(std::vector<StatusIndicator>& indicators) const override;
    void Format() override;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
