#pragma once
// Short status of gas endpoints; bit 0.5 is unused here.
#include "endpoint/zel/status/ZelStatus.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

class GasStatus : public ZelStatus {
public:
    GasStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData);

    bool CoveralRemoval = false;
    bool IndexChanged = false;
    bool ReverseFlow = false;

    void CollectStatusIncators(std::vector<StatusIndicator>& indicators) const override;
    void Format() override;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
