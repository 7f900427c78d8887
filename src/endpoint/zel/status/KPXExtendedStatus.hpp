#pragma once
// Extended status of encoder endpoints: meter size and unit, register
// resolution, dials and encoder protocol.
#include <optional>

#include "endpoint/common/EndpointCodes.hpp"
#include "endpoint/zel/status/KPXStatus.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

class KPXExtendedStatus : public KPXStatus {
public:
    KPXExtendedStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData);

    Teskar::MeterSizeAndType MeterSizeAndType = Teskar::MeterSizeAndType::NotSet;
    Teskar::UnitOfMeasure UnitOfMeasure = Teskar::UnitOfMeasure::CubicMeters;
    // A power of ten; 0 for the codes of fractional resolutions.
    std::optional<std::int32_t> Resolution;
    // 4 to 10 when the endpoint reports them.
    std::optional<std::uint8_t> Dials;
    Teskar::EncoderProtocol EncoderProtocol = Teskar::EncoderProtocol::NotSet;

    std::int32_t EstimatedDials() const override;
    std::uint32_t EstimatedRollover() const override;
    void Format() override;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
