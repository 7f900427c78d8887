#pragma once
// Extended status of register and reed-switch endpoints: meter size and unit.
#include "endpoint/common/EndpointCodes.hpp"
#include "endpoint/zel/status/QXNStatus.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

class QXNExtendedStatus : public QXNStatus {
public:
    QXNExtendedStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData);

    Teskar::MeterSizeAndType MeterSizeAndType = Teskar::MeterSizeAndType::NotSet;
    Teskar::UnitOfMeasure UnitOfMeasure = Teskar::UnitOfMeasure::CubicMeters;

    void Format() override;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
