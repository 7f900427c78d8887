/*
 * Decodes the full-scale flow and the temperature alarm limits from parameter entries, and
 * converts the flow between its stored form and the operator's units. The flow is held in cubic
 * metres per second, while its getter, setter and offered range work per minute, so each crossing
 * applies a factor of 60. Both alarm limits share one decoder, which writes through Limit() into
 * the field of the derived class.
 */
#include "programming/OutputModels.hpp"

#include "core/EnumNames.hpp"
#include "platform/model/ConversionHelper.hpp"
#include "programming/Lookups.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon::Data {

using Varnok::Pelagon::Model::ConversionHelper;
using Varnok::Pelagon::Model::PropertyVisitor;
using Varnok::Pelagon::Model::ToProperty;

namespace {

constexpr float SecondsPerMinute = 60.0f;

// Empty when the table has no value for the size and unit, so callers can tell "not offered" from
// zero.
std::optional<float> Scaled(const ConvertableValues& table, MeterSize size, VolumeUnit unit, float factor) {
    const auto value = table(size, unit);
    if (!value) return std::nullopt;
    return static_cast<float>(*value) * factor;
}

}  // namespace

void AnalogOutputScalingMaximumMeasurementModel::ProcessParameter(const ParameterPtr& parameter) {
    if (!parameter) return;
    PelagonData::ProcessParameter(parameter);
    if (!parameter->Data) return;
    // The reads consume the data in order, so the channel must come before the flow.
    ChannelId = parameter->Data->ReadUInt16();
    OutputScalingMaximumMeasurement = parameter->Data->ReadSingle();
}

// Goes through litres for other units, then from seconds to minutes: a stored 0.1 reads as 6 cubic
// metres per minute.
std::optional<float> AnalogOutputScalingMaximumMeasurementModel::MaximumMeasurement(VolumeUnit unit) const {
    if (!OutputScalingMaximumMeasurement) return std::nullopt;
    double value = *OutputScalingMaximumMeasurement;
    if (unit != VolumeUnit::CubicMeters) {
        const double liters = ConversionHelper::ConvertToLiters(static_cast<int>(VolumeUnit::CubicMeters), value);
        value = ConversionHelper::ConvertFromLiters(static_cast<int>(unit), liters);
    }
    return static_cast<float>(value) * SecondsPerMinute;
}

void AnalogOutputScalingMaximumMeasurementModel::SetMaximumMeasurement(float value, VolumeUnit unit) {
    double cubicMeters = value;
    // Dividing by 1000 turns litres into cubic metres: 6000 litres per minute becomes 6, stored as
    // 0.1 per second.
    if (unit != VolumeUnit::CubicMeters)
        cubicMeters = ConversionHelper::ConvertToLiters(static_cast<int>(unit), cubicMeters) / 1000.0;
    OutputScalingMaximumMeasurement = static_cast<float>(cubicMeters) / SecondsPerMinute;
}

std::optional<float> AnalogOutputScalingMaximumMeasurementModel::MaximumMeasurementMin(MeterSize size,
                                                                                       VolumeUnit unit) {
    return Scaled(Lookups::SMOC(), size, unit, 0.3f);
}

std::optional<float> AnalogOutputScalingMaximumMeasurementModel::MaximumMeasurementMax(MeterSize size,
                                                                                       VolumeUnit unit) {
    return Scaled(Lookups::SMOC(), size, unit, 1.2f);
}

std::optional<float> AnalogOutputScalingMaximumMeasurementModel::MaximumMeasurementDefault(MeterSize size,
                                                                                           VolumeUnit unit) {
    // The 60 here turns a per-second table value into a per-minute one; the factors of the range
    // are plain fractions.
    return Scaled(Lookups::NominalFlowRate(), size, unit, 60.0f);
}

void AnalogOutputScalingMaximumMeasurementModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("ChannelId", ToProperty(ChannelId));
    visit("OutputScalingMaximumMeasurement", ToProperty(OutputScalingMaximumMeasurement));
}

void TemperatureAlarmLimitModel::ProcessParameter(const ParameterPtr& parameter) {
    // Entries of another key are skipped whole, before the base class sees them.
    if (!parameter || parameter->KeyValue != Key.Value()) return;
    // An entry without data leaves the unit and limit from an earlier entry in place.
    if (parameter->Data) {
        Unit = parameter->Data->ReadUInt16();
        Limit() = parameter->Data->ReadSingle();
    }
    PelagonData::ProcessParameter(parameter);
}

Units::TemperatureUnits TemperatureAlarmLimitModel::UnitEnum() const {
    if (!Unit) return Units::TemperatureUnits::Unknown;
    const auto unit = static_cast<Units::TemperatureUnits>(*Unit);
    // A raw value without a named enumerator, such as 7, becomes Unknown, while Unit keeps the raw
    // number.
    return EnumName(unit) ? unit : Units::TemperatureUnits::Unknown;
}

void HighTemperatureAlarmLimitModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("Unit", ToProperty(Unit));
    visit("HighTemperatureLimit", ToProperty(HighTemperatureLimit));
    // Visited even when no unit was decoded; it then reports Unknown beside an empty Unit.
    visit("UnitEnum", ToProperty(UnitEnum()));
}

void LowTemperatureAlarmLimitModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("Unit", ToProperty(Unit));
    visit("LowTemperatureLimit", ToProperty(LowTemperatureLimit));
    visit("UnitEnum", ToProperty(UnitEnum()));
}

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon::Data
