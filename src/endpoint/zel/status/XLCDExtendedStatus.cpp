#include "endpoint/zel/status/XLCDExtendedStatus.hpp"

#include <utility>

#include "core/ByteArrayExtensions.hpp"
#include "core/Exceptions.hpp"
#include "endpoint/common/StatusFields.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

using ByteArrayExtensions::ReadBigEndianUInt24;
using ByteArrayExtensions::ReadData;
using ByteArrayExtensions::ReadFlag;
using ByteArrayExtensions::SetData;
using ByteArrayExtensions::WriteBigEndianUInt24;
using StatusFields::FitBits;

namespace {

// The electronic meter line (codes 27 to 31) gives the register flags other meanings.
bool IsElectronicMeter(Teskar::MeterSizeAndType size) {
    const auto code = static_cast<std::uint8_t>(size);
    return code >= 27 && code <= 31;
}

}  // namespace

XLCDExtendedStatus::XLCDExtendedStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : XLCDStatus(endpointType, std::move(rawData)) {
    MeterSizeAndType = static_cast<Teskar::MeterSizeAndType>(ReadData(RawData, 2, 0, 6));
    UnitOfMeasure = static_cast<Teskar::UnitOfMeasure>(ReadData(RawData, 3, 0, 3));
    ExceedingMaxFlow = ReadFlag(RawData, 3, 7);
    if (const auto dials = ReadData(RawData, 4, 0, 3); dials != 0) Dials = static_cast<std::uint8_t>(dials + 3);
    EncoderProtocol = static_cast<Teskar::EncoderProtocol>(ReadData(RawData, 4, 3, 3));
    ReverseFlowTotal = ReadBigEndianUInt24(RawData, 5);
    FlowRate = static_cast<std::int8_t>(ReadData(RawData, 8, 0, 8));
    EncoderRemoval = ReadFlag(RawData, 9, 0);
    EncoderTemperature = ReadFlag(RawData, 9, 1);
    EncoderEndOfLife = ReadFlag(RawData, 9, 2);
    EncoderProgrammed = ReadFlag(RawData, 9, 6);
    EncoderTamper = ReadFlag(RawData, 9, 7);
}

std::int32_t XLCDExtendedStatus::EstimatedDials() const { return Dials ? *Dials : 8; }

std::uint32_t XLCDExtendedStatus::EstimatedRollover() const {
    return Dials ? StatusFields::PowerOfTen(*Dials) : 1'000'000;
}

void XLCDExtendedStatus::CollectStatusIncators(std::vector<StatusIndicator>& indicators) const {
    if (IsElectronicMeter(MeterSizeAndType)) {
        if (EncoderRemoval) indicators.push_back(StatusIndicator::EncoderEmptyPipe);
        if (EncoderTamper) indicators.push_back(StatusIndicator::EncoderSensorError);
        if (EncoderTemperature) indicators.push_back(StatusIndicator::EncoderLowTemperature);
        if (ExceedingMaxFlow) indicators.push_back(StatusIndicator::ExceedingMaxFlow);
    } else {
        if (EncoderRemoval) indicators.push_back(StatusIndicator::EncoderRemoval);
        if (EncoderTamper) indicators.push_back(StatusIndicator::EncoderTamper);
        if (EncoderTemperature) indicators.push_back(StatusIndicator::EncoderTemperature);
    }
    XLCDStatus::CollectStatusIncators(indicators);
}

void XLCDExtendedStatus::Format() {
    StatusFields::RequireLength(RawData, 10);
    const auto size = FitBits(MeterSizeAndType, 6, "MeterSizeAndType");
    const auto unit = FitBits(UnitOfMeasure, 3, "UnitOfMeasure");
    const auto protocol = FitBits(EncoderProtocol, 3, "EncoderProtocol");
    const auto total = StatusFields::Fit(ReverseFlowTotal, 24, "ReverseFlowTotal");
    if (Dials && (*Dials < 4 || *Dials > 10)) {
        throw ArgumentOutOfRangeException("Dials", "Dials must lie in 4 to 10 to be coded in the status");
    }

    XLCDStatus::Format();
    SetData(RawData, 2, 0, 6, size);
    SetData(RawData, 3, 0, 3, unit);
    if (Dials) SetData(RawData, 4, 0, 3, static_cast<std::uint8_t>(*Dials - 3));
    SetData(RawData, 4, 3, 3, protocol);
    WriteBigEndianUInt24(RawData, 5, total);
    SetData(RawData, 8, 0, 8, static_cast<std::uint8_t>(FlowRate));
    WriteEncoderFlags(9);
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
