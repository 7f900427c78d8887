/*
 * Fills one temperature or pressure channel from a structured parameter and reports it.
 * ProcessParameter hands the parameter to the class's shared decoder table, which stores each
 * recognised sub-key in its optional member, then passes it on to the PelagonData base. A sub-key
 * that is absent or has no data leaves its member alone, so a second parameter changes only the
 * members it carries. The unit names, the validity test and VisitProperties read those members and
 * change nothing.
 */
#include "platform/model/TemperaturePressureModels.hpp"

#include <cmath>

#include "platform/protocol/PelagonSubKeys.hpp"

namespace Varnok::Pelagon::Model {

const SubKeyDecoders<TemperatureChannelModel>& TemperatureChannelModel::PropMapper() {
    using M = TemperatureChannelModel;
    using S = TemperatureSubKey;
    // Built on the first call and shared by all instances afterwards; a function-local static is
    // initialised once even when several threads arrive together, and the returned reference stays
    // good until the program's statics are destroyed.
    static const auto table = [] {
        SubKeyDecoders<M> t(PelagonCoreKey::Temperature);
        t.Field(S::ChannelID, &M::ChannelId)
            .Field(S::ValueFloat32, &M::ValueFloat)
            .Field(S::ValueFloat64, &M::ValueDouble)
            .Field(S::ValueInteger16, &M::ValueInt)
            .Field(S::Unit, &M::Unit)
            .Field(S::IntegerResolution, &M::Resolution)
            .Field(S::FinalOffsetFloat32, &M::FinalOffsetFloat)
            .Field(S::FinalOffsetFloat64, &M::FinalOffsetDouble);
        return t;
    }();
    return table;
}

void TemperatureChannelModel::ProcessParameter(const ParameterPtr& parameter) {
    if (!parameter) return;
    // A parameter with another key, or with no data, decodes nothing here but still reaches the
    // base class below.
    PropMapper().Map(parameter.get(), *this);
    PelagonData::ProcessParameter(parameter);
}

// Only the 32-bit float counts: a channel that carried just ValueDouble or ValueInt is not valid,
// nor is one whose float is NaN.
bool TemperatureChannelModel::ValueIsValid() const { return ValueFloat && !std::isnan(*ValueFloat); }

std::optional<std::string> TemperatureChannelModel::UnitAbbreviation() const {
    if (!Unit) return std::nullopt;
    switch (*Unit) {
        case 0: return "°C";
        case 1: return "°F";
        case 2: return "°K";
        default: return std::nullopt;
    }
}

std::string TemperatureChannelModel::UnitName() const {
    // An absent unit reads as Celsius here, while UnitAbbreviation gives none for it; code 1 gives
    // "Fahrenheit".
    return Unit ? ToString(static_cast<Units>(*Unit)) : std::string("Celsius");
}

void TemperatureChannelModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("ChannelId", ToProperty(ChannelId));
    visit("ValueFloat", ToProperty(ValueFloat));
    visit("ValueDouble", ToProperty(ValueDouble));
    visit("ValueInt", ToProperty(ValueInt));
    visit("Unit", ToProperty(Unit));
    visit("Resolution", ToProperty(Resolution));
    visit("FinalOffsetFloat", ToProperty(FinalOffsetFloat));
    visit("FinalOffsetDouble", ToProperty(FinalOffsetDouble));
    visit("ValueIsValid", ToProperty(ValueIsValid()));
    visit("UnitAbbreviation", ToProperty(UnitAbbreviation()));
    visit("UnitName", ToProperty(UnitName()));
}

const SubKeyDecoders<PressureChannelModel>& PressureChannelModel::PropMapper() {
    using M = PressureChannelModel;
    using S = PressureSubKey;
    static const auto table = [] {
        SubKeyDecoders<M> t(PelagonCoreKey::Pressure);
        t.Field(S::ChannelID, &M::ChannelId)
            .Field(S::ValueFloat32, &M::ValueFloat32)
            .Field(S::ValueFloat64, &M::ValueFloat64)
            .Field(S::ValueInteger16, &M::ValueInteger16)
            .Field(S::Unit, &M::Unit)
            .Field(S::IntegerResolution, &M::IntegerResolution)
            .Field(S::FinalOffsetFloat32, &M::FinalOffsetFloat32)
            .Field(S::FinalOffsetFloat64, &M::FinalOffsetFloat64);
        return t;
    }();
    return table;
}

void PressureChannelModel::ProcessParameter(const ParameterPtr& parameter) {
    if (!parameter) return;
    PropMapper().Map(parameter.get(), *this);
    PelagonData::ProcessParameter(parameter);
}

std::string PressureChannelModel::UnitName() const {
    // An absent unit and a code outside the enum both fall through to the last line: 1 gives
    // "PSI", 2 gives "Unknown".
    if (Unit) {
        if (const auto name = EnumName(static_cast<Units>(*Unit))) return std::string(*name);
    }
    return "Unknown";
}

void PressureChannelModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("ChannelId", ToProperty(ChannelId));
    visit("ValueFloat32", ToProperty(ValueFloat32));
    visit("ValueFloat64", ToProperty(ValueFloat64));
    visit("ValueInteger16", ToProperty(ValueInteger16));
    visit("Unit", ToProperty(Unit));
    visit("IntegerResolution", ToProperty(IntegerResolution));
    visit("FinalOffsetFloat32", ToProperty(FinalOffsetFloat32));
    visit("FinalOffsetFloat64", ToProperty(FinalOffsetFloat64));
    visit("UnitName", ToProperty(UnitName()));
}

}  // namespace Varnok::Pelagon::Model
