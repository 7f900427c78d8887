#pragma once
// Extended status of encoder registers with a display: meter size and unit,
// dials, encoder protocol, reverse flow total, flow rate and, in byte 9, the
// register's flags.
#include <optional>

#include "endpoint/common/EndpointCodes.hpp"
#include "endpoint/zel/status/XLCDStatus.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

class XLCDExtendedStatus : public XLCDStatus {
public:
    XLCDExtendedStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData);

    Teskar::MeterSizeAndType MeterSizeAndType = Teskar::MeterSizeAndType::NotSet;
    Teskar::UnitOfMeasure UnitOfMeasure = Teskar::UnitOfMeasure::CubicMeters;
    // Reported by the device only; Format leaves its bit alone.
    bool ExceedingMaxFlow = false;
    // 4 to 10 when the endpoint reports them; Format leaves the code alone when absent.
    std::optional<std::uint8_t> Dials;
    Teskar::EncoderProtocol EncoderProtocol = Teskar::EncoderProtocol::NotSet;
    // 24 bits.
    std::uint32_t ReverseFlowTotal = 0;
    std::int8_t FlowRate = 0;

    std::int32_t EstimatedDials() const override;
    std::uint32_t EstimatedRollover() const override;
    void CollectStatusIncators(std::vector<StatusIndicator>& indicators) const override;
    void Format() override;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
