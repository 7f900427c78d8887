/*
 * Turns a 10-byte status record into typed fields and back, driven by constexpr tables that tie
 * each field to a byte, a bit position and, where there is one, an indicator. Construction runs
 * from the base outwards: the length is checked, InternationalStatus decodes the shared fields,
 * then the XLCD or QRV variant decodes its own from the same RawData. Format applies a class's
 * table with its base's Format passed in as a callable, and CollectStatusIncators appends the
 * variant's indicators before the shared ones.
 */
#include "endpoint/international/InternationalStatus.hpp"

#include <array>
#include <utility>

#include "core/Exceptions.hpp"
#include "endpoint/common/Dials.hpp"
#include "endpoint/common/StatusFields.hpp"

namespace Varnok::Communication::Teskar {

namespace {

using namespace StatusFields;
using SI = StatusIndicator;

using I = InternationalStatus;
// In the order the indicators are shown; bad encoder shows through the variant.
constexpr auto Layout = Fields(
    FlagAt(&I::Leak, 0, 5, SI::Leak), FlagAt(&I::LowBattery, 0, 7, SI::LowBattery),
    FlagAt(&I::Overflow, 0, 6, SI::ExceedingMaxFlow), FlagAt(&I::ReverseFlow, 0, 3, SI::ReverseFlow),
    FlagAt(&I::BadEncoder, 0, 0), FlagAt(&Status::Tamper, 0, 2), FlagAt(&Status::NoUsage, 0, 4),
    NumberAt(&I::MeterSizeAndType, 2, 0, 6, "MeterSizeAndType"), NumberAt(&I::UnitOfMeasure, 3, 0, 8, "UnitOfMeasure"));

using X = XLCDInternationalExtendedStatus;
// Bits 3 to 5 of byte 9 repeat NoUsage, ReverseFlow and Leak for the register.
constexpr auto XLCDLayout =
    Fields(FlagAt(&X::EncoderError, 0, 1), CodedAt<DialCode<AbsentDials::KeepCode>>(&X::Dials, 4, 0, 3),
           BigEndianAt(&X::ReverseFlowTotal, 5, 3, "ReverseFlowTotal"), NumberAt(&X::FlowRate, 8, 0, 8, "FlowRate"),
           FlagAt(&X::EncoderRemoval, 9, 0), FlagAt(&X::EncoderTemperature, 9, 1), FlagAt(&X::EncoderEndOfLife, 9, 2),
           FlagAt(&Status::NoUsage, 9, 3, NoIndicator, Access::WriteOnly),
           FlagAt(&I::ReverseFlow, 9, 4, NoIndicator, Access::WriteOnly),
           FlagAt(&I::Leak, 9, 5, NoIndicator, Access::WriteOnly), FlagAt(&X::EncoderProgrammed, 9, 6),
           FlagAt(&X::EncoderTamper, 9, 7));

// An XLCD shows the shared BadEncoder flag as EncoderError. Its own EncoderError, EncoderEndOfLife
// and EncoderProgrammed flags have no entry here, so this table raises nothing for them.
constexpr std::array<Shows<X>, 4> XLCDIndicators{{
    {&I::BadEncoder, SI::EncoderError},
    {&X::EncoderRemoval, SI::EncoderEmptyPipe},
    {&X::EncoderTamper, SI::EncoderSensorError},
    {&X::EncoderTemperature, SI::EncoderLowTemperature},
}};

using Q = QRVInternationalExtendedStatus;
// Byte 4 holds two fields: 0x0A gives Medium 2 from bits 0 to 2 and EncoderProtocol 1 from bits 3
// to 5.
constexpr auto QRVLayout =
    Fields(FlagAt(&Q::EncoderError, 0, 1), NumberAt(&Q::EncoderType, 1, 5, 3, "EncoderType"),
           NumberAt(&Q::Medium, 4, 0, 3, "Medium"), NumberAt(&Q::EncoderProtocol, 4, 3, 3, "EncoderProtocol"));

constexpr std::array<Shows<Q>, 2> QRVIndicators{{
    {&I::BadEncoder, SI::BadEncoder},
    {&Q::EncoderError, SI::EncoderError},
}};

// Called inside the base initialiser, so a wrong length throws before Status is built, and the
// layouts can then index bytes 0 to 9.
std::vector<std::uint8_t> CheckLength(std::vector<std::uint8_t> rawData) {
    if (rawData.size() != 10) throw ArgumentException("Length must be 10", "rawData");
    return rawData;
}

}  // namespace

InternationalStatus::InternationalStatus(Teskar::EndpointType endpointType, std::vector<std::uint8_t> rawData)
    : Status(endpointType, CheckLength(std::move(rawData))) {
    Layout.Decode(*this, RawData);
}

void InternationalStatus::CollectStatusIncators(std::vector<StatusIndicator>& indicators) const {
    // Both calls append to the caller's list, so their order is the order shown, with the
    // indicators of Status last.
    Layout.Collect(*this, indicators);
    Status::CollectStatusIncators(indicators);
}

void InternationalStatus::Format() {
    Layout.Format(*this, [this] { Status::Format(); });
}

XLCDInternationalExtendedStatus::XLCDInternationalExtendedStatus(Teskar::EndpointType endpointType,
                                                                 std::vector<std::uint8_t> rawData)
    : InternationalStatus(endpointType, std::move(rawData)) {
    // The base constructor has already checked the length, which is what makes reading up to byte
    // 9 valid here.
    XLCDLayout.Decode(*this, RawData);
}

std::uint32_t XLCDInternationalExtendedStatus::EstimatedRollover() const {
    // Without a reported dial count the rollover is 1,000,000, the same as for six dials.
    return Dials ? StatusFields::PowerOfTen(*Dials) : 1'000'000;
}

void XLCDInternationalExtendedStatus::CollectStatusIncators(std::vector<StatusIndicator>& indicators) const {
    StatusFields::Collect(XLCDIndicators, *this, indicators);
    InternationalStatus::CollectStatusIncators(indicators);
}

void XLCDInternationalExtendedStatus::Format() {
    XLCDLayout.Format(*this, [this] { InternationalStatus::Format(); });
}

QRVInternationalExtendedStatus::QRVInternationalExtendedStatus(Teskar::EndpointType endpointType,
                                                               std::vector<std::uint8_t> rawData)
    : InternationalStatus(endpointType, std::move(rawData)) {
    QRVLayout.Decode(*this, RawData);
}

void QRVInternationalExtendedStatus::CollectStatusIncators(std::vector<StatusIndicator>& indicators) const {
    StatusFields::Collect(QRVIndicators, *this, indicators);
    InternationalStatus::CollectStatusIncators(indicators);
}

void QRVInternationalExtendedStatus::Format() {
    QRVLayout.Format(*this, [this] { InternationalStatus::Format(); });
}

}  // namespace Varnok::Communication::Teskar
