#pragma once
// Extended status of magnetic flow meter endpoints: meter size, unit and
// model, dials, measuring mode, resolution, secondary flow total and the
// meter's own alarms.
#include <optional>

#include "endpoint/common/EndpointCodes.hpp"
#include "endpoint/zel/status/MagMeterStatus.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

class MagMeterExtendedStatus : public MagMeterStatus {
public:
    MagMeterExtendedStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData);

    MagMeterSize MeterSize = MagMeterSize::Other;
    MagMeterUnitOfMeasure UnitOfMeasure = MagMeterUnitOfMeasure::L;
    MagMeterProductCode ProductCode = MagMeterProductCode::Product1;
    // Always reported: 3 to 10.
    std::uint8_t Dials = 3;
    MagMeterMeasuringMode MeasuringMode = MagMeterMeasuringMode::Unidirectional;
    // A power of ten from 10^-10 to 10^4.
    std::optional<double> Resolution;
    std::uint32_t SecondaryFlowTotal = 0;
    bool DetectorAlarm = false;
    bool EmptyPipe = false;
    bool KPXRangeAlarm = false;
    bool FullScaleFlow = false;
    bool RolloverStatusAlarm = false;
    bool RolloverErrorAlarm = false;
    bool FlowSimulationStatus = false;

    std::int32_t EstimatedDials() const override;
    std::uint32_t EstimatedRollover() const override;
    // Writes bytes 0 and 1 through the short layout too, like every other extended layout.
    void Format() override;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
