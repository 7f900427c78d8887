/*
 * Declares encoder flags that the constructor fills from raw bytes and Format writes back, so an
 * edited field reaches the raw bytes only after Format runs.
 */
#pragma once
// Short status of encoder endpoints.
#include "endpoint/zel/status/ZelStatus.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

class KPXStatus : public ZelStatus {
public:
    KPXStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData);

    bool BadEncoder = false;
    bool EncoderError = false;
    bool Leak = false;
    bool ReverseFlow = false;

    void CollectStatusIncators(std::vector<StatusIndicator>& indicators) const override;
    void Format() override;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
