#include "endpoint/zel/status/GasExtendedStatus.hpp"

#include <utility>

#include "core/ByteArrayExtensions.hpp"
#include "endpoint/common/StatusFields.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

using ByteArrayExtensions::ReadBigEndianUInt24;
using ByteArrayExtensions::ReadData;
using ByteArrayExtensions::SetData;
using ByteArrayExtensions::WriteBigEndianUInt24;
using StatusFields::FitBits;

GasExtendedStatus::GasExtendedStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : GasStatus(endpointType, std::move(rawData)) {
    MeterDirection = static_cast<Teskar::MeterDirection>(ReadData(RawData, 2, 0, 1));
    DriveCircleIndex = ReadData(RawData, 2, 1, 7);
    PressureFactorIndex = ReadData(RawData, 3, 0, 5);
    CounterDenominator = ReadData(RawData, 4, 0, 4);
    CounterNumerator = ReadData(RawData, 4, 4, 4);
    Rollover = ReadBigEndianUInt24(RawData, 5);
}

std::uint32_t GasExtendedStatus::EstimatedRollover() const { return Rollover; }

void GasExtendedStatus::Format() {
    StatusFields::RequireLength(RawData, 8);
    const auto direction = FitBits(MeterDirection, 1, "MeterDirection");
    const auto drive = FitBits(DriveCircleIndex, 7, "DriveCircleIndex");
    const auto pressure = FitBits(PressureFactorIndex, 5, "PressureFactorIndex");
    const auto denominator = FitBits(CounterDenominator, 4, "CounterDenominator");
    const auto numerator = FitBits(CounterNumerator, 4, "CounterNumerator");
    const auto rollover = StatusFields::Fit(Rollover, 24, "Rollover");

    GasStatus::Format();
    SetData(RawData, 2, 0, 1, direction);
    SetData(RawData, 2, 1, 7, drive);
    SetData(RawData, 3, 0, 5, pressure);
    SetData(RawData, 4, 0, 4, denominator);
    SetData(RawData, 4, 4, 4, numerator);
    WriteBigEndianUInt24(RawData, 5, rollover);
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
