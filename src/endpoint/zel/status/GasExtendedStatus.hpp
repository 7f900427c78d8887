#pragma once
// Extended status of gas endpoints: the counter's direction, drive and
// pressure factors, gear ratio and rollover.
#include "endpoint/common/EndpointCodes.hpp"
#include "endpoint/zel/status/GasStatus.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

class GasExtendedStatus : public GasStatus {
public:
    GasExtendedStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData);

    Teskar::MeterDirection MeterDirection = Teskar::MeterDirection::CounterClockwise;
    std::uint8_t DriveCircleIndex = 0;     // 7 bits
    std::uint8_t PressureFactorIndex = 0;  // 5 bits
    std::uint8_t CounterDenominator = 0;   // 4 bits
    std::uint8_t CounterNumerator = 0;     // 4 bits
    std::uint32_t Rollover = 0;            // 24 bits

    std::uint32_t EstimatedRollover() const override;
    void Format() override;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
