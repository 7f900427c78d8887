#pragma once
// The short status every Zel endpoint reports: byte 0 holds the flags common
// to all Zel layouts, the low five bits of byte 1 the endpoint type. The
// variants add their own bits of bytes 0 and 1.
#include <cstdint>
#include <vector>

#include "endpoint/common/Status.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

class ZelStatus : public Status {
public:
    // Takes 2, 3 or 10 bytes; any other length fails with "rawData".
    ZelStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData);

    bool LowBattery = false;
    bool MobileModeIndicator = false;
    bool Programmed = false;

    void CollectStatusIncators(std::vector<StatusIndicator>& indicators) const override;
    void Format() override;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
