#include "endpoint/zel/status/MagMeterExtendedStatus.hpp"

#include <cmath>
#include <utility>

#include "core/ByteArrayExtensions.hpp"
#include "core/Exceptions.hpp"
#include "endpoint/common/StatusFields.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

using ByteArrayExtensions::ReadData;
using ByteArrayExtensions::ReadFlag;
using ByteArrayExtensions::ReadLittleEndianUInt32;
using ByteArrayExtensions::SetData;
using ByteArrayExtensions::SetFlag;
using ByteArrayExtensions::WriteLittleEndianUInt32;
using StatusFields::FitBits;

namespace {

// Code l stands for 10^(5 - l); 0 for none. The logarithm is snapped to a
// whole number first, so a decoded 10^-3 (not exact in binary) gets its own
// code back instead of its neighbour's.
std::uint8_t EncodeResolution(std::optional<double> resolution) {
    if (!resolution) return 0;
    double exponent = std::log10(*resolution);
    if (!std::isfinite(exponent)) {
        throw ArgumentOutOfRangeException("Resolution", "Resolution has no code in the magnetic meter status");
    }
    if (const double whole = std::round(exponent); std::fabs(exponent - whole) < 1e-9) exponent = whole;
    const double code = 5.0 - std::trunc(exponent);
    if (code < 1.0 || code > 15.0) {
        throw ArgumentOutOfRangeException("Resolution", "Resolution has no code in the magnetic meter status");
    }
    return static_cast<std::uint8_t>(code);
}

}  // namespace

MagMeterExtendedStatus::MagMeterExtendedStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : MagMeterStatus(endpointType, std::move(rawData)) {
    MeterSize = static_cast<MagMeterSize>(ReadData(RawData, 2, 0, 6));
    UnitOfMeasure = static_cast<MagMeterUnitOfMeasure>(ReadData(RawData, 3, 0, 4));
    ProductCode = static_cast<MagMeterProductCode>(ReadData(RawData, 3, 4, 4));
    Dials = static_cast<std::uint8_t>(ReadData(RawData, 4, 0, 3) + 3);
    MeasuringMode = static_cast<MagMeterMeasuringMode>(ReadData(RawData, 4, 3, 1));
    if (const auto code = ReadData(RawData, 4, 4, 4); code != 0) Resolution = std::pow(10.0, 5 - code);
    SecondaryFlowTotal = ReadLittleEndianUInt32(RawData, 5);
    DetectorAlarm = ReadFlag(RawData, 9, 0);
    EmptyPipe = ReadFlag(RawData, 9, 1);
    KPXRangeAlarm = ReadFlag(RawData, 9, 2);
    FullScaleFlow = ReadFlag(RawData, 9, 3);
    RolloverStatusAlarm = ReadFlag(RawData, 9, 4);
    RolloverErrorAlarm = ReadFlag(RawData, 9, 5);
    FlowSimulationStatus = ReadFlag(RawData, 9, 6);
}

std::int32_t MagMeterExtendedStatus::EstimatedDials() const { return Dials; }

std::uint32_t MagMeterExtendedStatus::EstimatedRollover() const { return StatusFields::PowerOfTen(Dials); }

void MagMeterExtendedStatus::Format() {
    StatusFields::RequireLength(RawData, 10);
    const auto size = FitBits(MeterSize, 6, "MeterSize");
    const auto unit = FitBits(UnitOfMeasure, 4, "UnitOfMeasure");
    const auto product = FitBits(ProductCode, 4, "ProductCode");
    if (Dials < 3 || Dials > 10) {
        throw ArgumentOutOfRangeException("Dials", "Dials must lie in 3 to 10 to be coded in the status");
    }
    const auto mode = FitBits(MeasuringMode, 1, "MeasuringMode");
    const auto resolution = EncodeResolution(Resolution);

    MagMeterStatus::Format();
    SetData(RawData, 2, 0, 6, size);
    SetData(RawData, 3, 0, 4, unit);
    SetData(RawData, 3, 4, 4, product);
    SetData(RawData, 4, 0, 3, static_cast<std::uint8_t>(Dials - 3));
    SetData(RawData, 4, 3, 1, mode);
    SetData(RawData, 4, 4, 4, resolution);
    WriteLittleEndianUInt32(RawData, 5, SecondaryFlowTotal);
    SetFlag(RawData, 9, 0, DetectorAlarm);
    SetFlag(RawData, 9, 1, EmptyPipe);
    SetFlag(RawData, 9, 2, KPXRangeAlarm);
    SetFlag(RawData, 9, 3, FullScaleFlow);
    SetFlag(RawData, 9, 4, RolloverStatusAlarm);
    SetFlag(RawData, 9, 5, RolloverErrorAlarm);
    SetFlag(RawData, 9, 6, FlowSimulationStatus);
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
