/*
 * Declares two flags that are decoded once on construction; later changes to RawData do not reach
 * them.
 */
#pragma once
// Short status of register and reed-switch endpoints.
#include "endpoint/zel/status/ZelStatus.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

class QXNStatus : public ZelStatus {
public:
    QXNStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData);

    bool IndexChanged = false;
    bool Leak = false;

    // Hands the same list on to the base class.
    void CollectStatusIncators(std::vector<StatusIndicator>& indicators) const override;
    void Format() override;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
