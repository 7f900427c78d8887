/*
 * Decodes bytes 2 to 8 through its own table and byte 9 through the register flag table it shares
 * with XLCDStatus. The meter size read from byte 2 later decides which meaning the register flags
 * get when indicators are collected. Format nests the same tables around the base class's Format.
 */
#include "endpoint/zel/status/XLCDExtendedStatus.hpp"

#include <array>
#include <optional>
#include <utility>

#include "core/Exceptions.hpp"
#include "endpoint/common/Dials.hpp"
#include "endpoint/common/StatusFields.hpp"
#include "endpoint/zel/status/XLCDRegisterFlags.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

namespace {

using namespace StatusFields;
using SI = StatusIndicator;

using X = XLCDExtendedStatus;
constexpr auto Layout = Fields(
    NumberAt(&X::MeterSizeAndType, 2, 0, 6, "MeterSizeAndType"), NumberAt(&X::UnitOfMeasure, 3, 0, 3, "UnitOfMeasure"),
    FlagAt(&X::ExceedingMaxFlow, 3, 7, NoIndicator, Access::ReadOnly),
    CodedAt<DialCode<AbsentDials::KeepCode>>(&X::Dials, 4, 0, 3),
    NumberAt(&X::EncoderProtocol, 4, 3, 3, "EncoderProtocol"),
    BigEndianAt(&X::ReverseFlowTotal, 5, 3, "ReverseFlowTotal"), NumberAt(&X::FlowRate, 8, 0, 8, "FlowRate"));
// The shared flag table counts from byte 0, so this offset places it in an extended status.
constexpr std::size_t RegisterByte = 9;

// The electronic meter line (codes 27 to 31) gives the register flags other meanings.
constexpr std::array<Shows<XLCDStatus>, 3> RegisterIndicators{{
    {&XLCDStatus::EncoderRemoval, SI::EncoderRemoval},
    {&XLCDStatus::EncoderTamper, SI::EncoderTamper},
    {&XLCDStatus::EncoderTemperature, SI::EncoderTemperature},
}};
// Typed on the derived class because ExceedingMaxFlow is declared there; other meters show no
// indicator for it.
constexpr std::array<Shows<XLCDExtendedStatus>, 4> ElectronicMeterIndicators{{
    {&XLCDStatus::EncoderRemoval, SI::EncoderEmptyPipe},
    {&XLCDStatus::EncoderTamper, SI::EncoderSensorError},
    {&XLCDStatus::EncoderTemperature, SI::EncoderLowTemperature},
    {&X::ExceedingMaxFlow, SI::ExceedingMaxFlow},
}};

// Compares the number, so a size in the range counts even if it has no named enumerator.
bool IsElectronicMeter(Teskar::MeterSizeAndType size) {
    const auto code = static_cast<std::uint8_t>(size);
    return code >= 27 && code <= 31;
}

}  // namespace

XLCDExtendedStatus::XLCDExtendedStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : XLCDStatus(endpointType, std::move(rawData)) {
    Layout.Decode(*this, RawData);
    // The base constructor reads these flags only from a 3-byte status, so a longer one needs this
    // call.
    XLCDRegisterFlags.Decode(*this, RawData, RegisterByte);
}

std::int32_t XLCDExtendedStatus::EstimatedDials() const { return Dials ? *Dials : 8; }

std::uint32_t XLCDExtendedStatus::EstimatedRollover() const {
    // A reported count gives 10 to that power: 5 dials roll over at 100000.
    return Dials ? StatusFields::PowerOfTen(*Dials) : 1'000'000;
}

void XLCDExtendedStatus::CollectStatusIncators(std::vector<StatusIndicator>& indicators) const {
    if (IsElectronicMeter(MeterSizeAndType)) {
        StatusFields::Collect(ElectronicMeterIndicators, *this, indicators);
    } else {
        StatusFields::Collect(RegisterIndicators, *this, indicators);
    }
    // The base class adds nothing for removal, tamper and temperature, since its table gives them
    // no indicator; that is why they are reported above.
    XLCDStatus::CollectStatusIncators(indicators);
}

void XLCDExtendedStatus::Format() {
    // With more than three bytes, the innermost XLCDStatus::Format skips its own register flags
    // and so leaves byte 2, the meter size here, alone.
    XLCDRegisterFlags.Format(
        *this, [this] { Layout.Format(*this, [this] { XLCDStatus::Format(); }); }, RegisterByte);
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
