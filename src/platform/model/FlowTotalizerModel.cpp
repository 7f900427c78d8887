/*
 * Decodes a meter's totals from sub-keys and derives billing units from them. One template decoder
 * fills both the key model and the plain record, so the two read every sub-key alike. The billing
 * unit is then computed on demand as a power of ten from the channel, the displayed text, the
 * resolution exponent and the number of billing bars. Static tables give the resolution and the
 * seven selectable billing units for a meter size and volume unit. Programming calls are refused
 * with an exception.
 */
#include "platform/model/FlowTotalizerModel.hpp"

#include <cmath>

#include "core/Exceptions.hpp"
#include "platform/model/PelagonHelper.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"

namespace Varnok::Pelagon::Model {

namespace {

using SubKey = FlowTotalizerSubKey;

// One sub-key into the model or the record; unknown numbers are ignored and
// a repeated sub-key overwrites.
template <class Target>
void DecodeSubKey(Target& target, uint16_t subKey, IO::StreamBase& s) {
    switch (subKey) {
        case SubKey::ChannelID.Value(): target.ChannelID = s.ReadByte(); break;
        // All four numeric forms land in the same Value, so if several arrive the last one wins.
        // The text form is kept apart because BillingUnit needs its characters.
        case SubKey::ValueFloat32.Value(): target.Value = static_cast<double>(s.ReadSingle()); break;
        case SubKey::ValueFloat64.Value(): target.Value = s.ReadDouble(); break;
        case SubKey::ValueInteger32.Value(): target.Value = static_cast<double>(s.ReadUInt32()); break;
        // A double holds whole numbers exactly up to 2^53; a larger total is rounded here.
        case SubKey::ValueInteger64.Value(): target.Value = static_cast<double>(s.ReadUInt64()); break;
        case SubKey::ValueString.Value(): target.StringValue = s.ReadString(); break;
        case SubKey::Unit.Value(): target.Unit = static_cast<VolumeUnit>(s.ReadByte()); break;
        case SubKey::IntegerResolution.Value(): {
            // The exponent is signed, and both forms are set together so that they agree: -2 gives
            // a Resolution of 0.01.
            const int32_t exponent = s.ReadSByte();
            target.ResolutionExponent = exponent;
            target.Resolution = std::pow(10.0, exponent);
            break;
        }
        case SubKey::DisplayDecimals.Value(): target.DisplayDecimals = s.ReadSByte(); break;
        case SubKey::OverflowCount.Value(): target.OverflowCount = s.ReadUInt32(); break;
        case SubKey::DisplayDecimalCharacter.Value():
            // The model and the record name this field differently and give it different enum
            // types. The choice is made at compile time, so each target compiles just the branch
            // that fits it.
            if constexpr (requires { target.DisplayDecimalChar; }) {
                target.DisplayDecimalChar = static_cast<FlowTotalizerModel::DisplayDecimalCharacter>(s.ReadByte());
            } else {
                target.DisplayDecimalCharacter = static_cast<DisplayDecimalCharacter>(s.ReadByte());
            }
            break;
        case SubKey::DisplayBillingBars.Value(): target.DisplayBillingBars = s.ReadByte(); break;
        case SubKey::ResetTotalizerValue.Value(): target.ResetTotalizerValue = s.ReadUInt32(); break;
        default: break;
    }
}

template <class Target>
void DecodeSubKeys(Target& target, const PelagonParameterList& entries) {
    for (const auto& entry : entries) {
        if (!entry || !entry->Data) continue;
        // The entry may have been read before, and decoding must start at its first byte.
        entry->Data->SeekToBeginning();
        DecodeSubKey(target, entry->KeyValue, *entry->Data);
    }
}

FlowTotalizerModel::BillingUnits Bars(int32_t largest) {
    FlowTotalizerModel::BillingUnits units;
    // Yields seven powers of ten in falling order: Bars(6) runs from 1,000,000 down to 1, and
    // Bars(4) from 10,000 down to 0.01.
    for (int32_t value = largest; value > largest - 7; --value)
        units.emplace_back(value, FlowTotalizerModel::HumanizeBillingUnit(value));
    return units;
}

// Digits grouped by thousands with ",".
std::string Grouped(const std::string& digits) {
    std::string out;
    const auto n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes in wherever the digits still to come make whole groups of three: in 10000
        // that is at i = 2 with three left, giving 10,000.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

Totalizer::Totalizer(const PelagonParameterList& subKeys) { DecodeSubKeys(*this, subKeys); }

FlowTotalizerModel::FlowTotalizerModel(const PelagonParameterList& subKeys) : PelagonData(Key) {
    DecodeSubKeys(*this, subKeys);
    // Set even for an empty list, so a valid model may still have every field absent.
    SetIsValid(true);
}

void FlowTotalizerModel::ProcessParameter(const ParameterPtr& parameter) {
    if (!parameter) return;
    if (parameter->Data) parameter->Data->SeekToBeginning();
    // Fields are not cleared first, so a value from an earlier parameter stays unless this one
    // carries the same sub-key.
    DecodeSubKeys(*this, parameter->ExtractSubKeys());
    SetIsValid(true);
    PelagonData::ProcessParameter(parameter);
}

std::optional<std::string> FlowTotalizerModel::UnitName() const {
    if (!Unit) return std::nullopt;
    const auto& names = PelagonHelper::VolumeEnumUnitNames();
    const auto it = names.find(*Unit);
    // A unit number the name table doesn't hold gives none here, while UnitOfMeasure still returns
    // the number.
    if (it == names.end()) return std::nullopt;
    return it->second;
}

std::optional<int32_t> FlowTotalizerModel::UnitOfMeasure() const {
    if (!Unit) return std::nullopt;
    return static_cast<int32_t>(*Unit);
}

std::optional<int32_t> FlowTotalizerModel::BillingUnit() const {
    // Only the net channel has a billing unit. An absent ChannelID compares unequal to Net and
    // ends here too.
    if (ChannelID != static_cast<uint8_t>(AvailChannels::Net) || !DisplayBillingBars || !StringValue)
        return std::nullopt;
    const int32_t bars = *DisplayBillingBars;
    if (ResolutionExponent && *ResolutionExponent < 0) {
        // With decimals, the separator's position is the count of characters before it. "12345.67"
        // with 4 bars gives 5 - 4 = 1, a billing unit of 10. The point is tried before the comma,
        // and a text with neither uses -1 as its position.
        auto at = StringValue->find('.');
        if (at == std::string::npos) at = StringValue->find(',');
        const int32_t index = at == std::string::npos ? -1 : static_cast<int32_t>(at);
        return index - bars;
    }
    if (!ResolutionExponent) return std::nullopt;
    // Without decimals every character counts, and the exponent adds the places not shown:
    // exponent 1, "123456" and 4 bars give 1 + 6 - 4 = 3, a billing unit of 1,000.
    return *ResolutionExponent + static_cast<int32_t>(StringValue->size()) - bars;
}

std::optional<std::string> FlowTotalizerModel::DisplayBillingUnit() const {
    const auto unit = BillingUnit();
    if (!unit) return std::nullopt;
    return HumanizeBillingUnit(*unit);
}

std::string FlowTotalizerModel::HumanizeBillingUnit(int32_t value) {
    // A power of ten past the double range has no digits to show.
    if (value > 308) return "\u221E";
    // Below the double range a power of ten is 0; no device value comes near.
    if (value < -323) throw ArgumentOutOfRangeException("value");
    if (value >= 0) return Grouped("1" + std::string(static_cast<std::size_t>(value), '0'));
    // The digit 1 stands at decimal place -value, so one zero fewer goes before it: -3 gives two
    // zeros and "0.001". The limits above also keep the string length small.
    return "0." + std::string(static_cast<std::size_t>(-(value + 1)), '0') + "1";
}

const std::vector<FlowTotalizerModel::AvailChannels> FlowTotalizerModel::ProgrammableChannels{AvailChannels::Forward};

namespace {

// Sizes in one group share a row in both tables below. A size outside the three groups has no
// entry, so a lookup by size must allow for a miss.
constexpr MeterSize SmallSizes[] = {MeterSize::s5_8_or_5_8x3_4_or_15mm, MeterSize::s3_4_or_20mm, MeterSize::s1_or_25mm};
constexpr MeterSize MiddleSizes[] = {MeterSize::s3_or_75mm, MeterSize::s4_or_100mm};
constexpr MeterSize LargeSizes[] = {MeterSize::s6_or_150mm, MeterSize::s8_or_200mm};

template <class V>
void AddRow(std::map<FlowTotalizerModel::SizeAndUnit, V>& table, std::span<const MeterSize> sizes, V gallons,
            V cubicFeet, V cubicMeters, V liters, V imperialGallons) {
    // The five values are matched to units by position and share one type, so a swapped pair would
    // still compile. Keep the order gallons, cubic feet, cubic metres, litres, imperial gallons at
    // each call.
    for (const auto size : sizes) {
        table[{size, VolumeUnit::USGallons}] = gallons;
        table[{size, VolumeUnit::CubicFeet}] = cubicFeet;
        table[{size, VolumeUnit::CubicMeters}] = cubicMeters;
        table[{size, VolumeUnit::Liters}] = liters;
        table[{size, VolumeUnit::ImperialGallons}] = imperialGallons;
    }
}

}  // namespace

const std::map<FlowTotalizerModel::SizeAndUnit, double>& FlowTotalizerModel::ResolutionXref() {
    static const auto table = [] {
        std::map<SizeAndUnit, double> t;
        AddRow(t, SmallSizes, 0.01, 0.001, 0.0001, 0.1, 0.01);
        AddRow(t, MiddleSizes, 0.1, 0.01, 0.001, 1.0, 0.1);
        AddRow(t, LargeSizes, 1.0, 0.1, 0.01, 10.0, 1.0);
        return t;
    }();
    return table;
}

const std::map<double, int32_t>& FlowTotalizerModel::ResolutionToExponent() {
    // Keys are compared as exact doubles. Every value in ResolutionXref is written with the same
    // literal here and is found; a computed 0.01 that differs in its last bit would miss.
    static const std::map<double, int32_t> table{{10, 1}, {1, 0}, {0.1, -1}, {0.01, -2}, {0.001, -3}, {0.0001, -4}};
    return table;
}

// The name gives the largest unit in the list: this one runs from 1,000,000,000 down to 1,000.
const FlowTotalizerModel::BillingUnits FlowTotalizerModel::BillingBars1000M = Bars(9);
const FlowTotalizerModel::BillingUnits FlowTotalizerModel::BillingBars100M = Bars(8);
const FlowTotalizerModel::BillingUnits FlowTotalizerModel::BillingBars10M = Bars(7);
const FlowTotalizerModel::BillingUnits FlowTotalizerModel::BillingBars1M = Bars(6);
const FlowTotalizerModel::BillingUnits FlowTotalizerModel::BillingBars100K = Bars(5);
const FlowTotalizerModel::BillingUnits FlowTotalizerModel::BillingBars10K = Bars(4);

const std::map<FlowTotalizerModel::SizeAndUnit, const FlowTotalizerModel::BillingUnits*>&
FlowTotalizerModel::BillingUnitsXref() {
    static const auto table = [] {
        std::map<SizeAndUnit, const BillingUnits*> t;
        // Each list starts 8 powers of ten above the resolution for the same size and unit in
        // ResolutionXref: gallons at 0.01 have exponent -2, and -2 + 8 = 6 is the list from
        // 1,000,000. Change the two tables together.
        AddRow<const BillingUnits*>(t, SmallSizes, &BillingBars1M, &BillingBars100K, &BillingBars10K, &BillingBars10M,
                                    &BillingBars1M);
        AddRow<const BillingUnits*>(t, MiddleSizes, &BillingBars10M, &BillingBars1M, &BillingBars100K, &BillingBars100M,
                                    &BillingBars10M);
        AddRow<const BillingUnits*>(t, LargeSizes, &BillingBars100M, &BillingBars10M, &BillingBars1M, &BillingBars1000M,
                                    &BillingBars100M);
        return t;
    }();
    return table;
}

// A meter's totals are never written: programming goes through the meter's own
// settings, so asking this model to program is a caller's mistake, not a gap.
[[noreturn]] static void RefuseProgramming() {
    throw NotSupportedException("A flow totalizer is read only; it is not programmed through its model.");
}

// RefuseProgramming never returns, so neither override needs a return value.
bool FlowTotalizerModel::AppendProgramBuilder(PelagonPacketBuilder&, Options) { RefuseProgramming(); }

bool FlowTotalizerModel::AppendPreprogramReadBuilder(PelagonPacketBuilder&, Options) { RefuseProgramming(); }

void FlowTotalizerModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("ChannelID", ToProperty(ChannelID));
    visit("Value", ToProperty(Value));
    visit("StringValue", ToProperty(StringValue));
    visit("Unit", ToProperty(Unit));
    visit("Resolution", ToProperty(Resolution));
    visit("ResolutionExponent", ToProperty(ResolutionExponent));
    visit("DisplayDecimals", ToProperty(DisplayDecimals));
    visit("OverflowCount", ToProperty(OverflowCount));
    visit("DisplayDecimalChar", ToProperty(DisplayDecimalChar));
    visit("DisplayBillingBars", ToProperty(DisplayBillingBars));
    visit("ResetTotalizerValue", ToProperty(ResetTotalizerValue));
    // From here on the values are derived, and they show as absent when their inputs are.
    visit("UnitName", ToProperty(UnitName()));
    visit("UnitOfMeasure", ToProperty(UnitOfMeasure()));
    visit("BillingUnit", ToProperty(BillingUnit()));
    visit("DisplayBillingUnit", ToProperty(DisplayBillingUnit()));
}

}  // namespace Varnok::Pelagon::Model
