/*
 * Decodes a flow-rate unit code and a plain meter reading from packet parameters and exposes them
 * as properties. One table of (code, volume, time) rows feeds two lookups, one from code to parts
 * and one from parts back to code. Decoding stores just the raw channel and code; the volume, the
 * time and their names are worked out from the table at each call, so they can't drift from the
 * stored code.
 */
#include "platform/model/FlowRateModel.hpp"

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"

namespace Varnok::Pelagon::Model {

const std::vector<FlowRateModel::FlowRateValue>& FlowRateModel::FlowRateValues() {
    using F = FlowRateUnits;
    using V = Model::VolumeUnit;
    using T = Model::TimeUnit;
    // A new unit needs just a row here, since both lookups are built from this list. Codes and
    // (volume, time) pairs must each stay unique, because emplace keeps the first row and drops a
    // later duplicate without notice.
    static const std::vector<FlowRateValue> values{
        {F::LitersPerSecond, V::Liters, T::Seconds},
        {F::LitersPerMinute, V::Liters, T::Minutes},
        {F::LitersPerHour, V::Liters, T::Hours},
        {F::CubicMetersPerSecond, V::CubicMeters, T::Seconds},
        {F::CubicMetersPerMinute, V::CubicMeters, T::Minutes},
        {F::CubicMetersPerHour, V::CubicMeters, T::Hours},
        {F::CubicFeetPerSecond, V::CubicFeet, T::Seconds},
        {F::CubicFeetPerMinute, V::CubicFeet, T::Minutes},
        {F::CubicFeetPerHour, V::CubicFeet, T::Hours},
        {F::GallonsPerSecond, V::USGallons, T::Seconds},
        {F::GallonsPerMinute, V::USGallons, T::Minutes},
        {F::GallonsPerHour, V::USGallons, T::Hours},
        {F::MegagallonsPerDay, V::MegaUSGallons, T::Days},
        {F::ImperialGallonsPerSecond, V::ImperialGallons, T::Seconds},
        {F::ImperialGallonsPerMinute, V::ImperialGallons, T::Minutes},
        {F::ImperialGallonsPerHour, V::ImperialGallons, T::Hours},
        {F::AcreFeetPerDay, V::AcreFeet, T::Days},
    };
    return values;
}

const std::map<uint16_t, FlowRateModel::FlowRateValue>& FlowRateModel::FlowRateLookup() {
    // Built once, on the first call, and then shared, so references and pointers into it stay
    // valid while the program runs.
    static const auto lookup = [] {
        std::map<uint16_t, FlowRateValue> out;
        for (const auto& value : FlowRateValues()) out.emplace(static_cast<uint16_t>(std::get<0>(value)), value);
        return out;
    }();
    return lookup;
}

const std::map<std::pair<VolumeUnit, TimeUnit>, FlowRateUnits>& FlowRateModel::FlowRateCodeLookup() {
    static const auto lookup = [] {
        std::map<std::pair<Model::VolumeUnit, Model::TimeUnit>, FlowRateUnits> out;
        for (const auto& [code, volume, time] : FlowRateValues()) out.emplace(std::pair{volume, time}, code);
        return out;
    }();
    return lookup;
}

FlowRateUnits FlowRateModel::FlowRateCode(Model::VolumeUnit volume, Model::TimeUnit time) {
    const auto& lookup = FlowRateCodeLookup();
    const auto it = lookup.find({volume, time});
    // Not every pair has a code: US gallons with minutes gives GallonsPerMinute, but litres with
    // days has no row and throws.
    if (it == lookup.end()) throw KeyNotFoundException();
    return it->second;
}

void FlowRateModel::ProcessParameter(const ParameterPtr& parameter) {
    if (!parameter) return;
    // Reading moves a stream's position, so the parameter and each entry are rewound first;
    // otherwise a value could start at the wrong byte.
    if (parameter->Data) parameter->Data->SeekToBeginning();
    for (const auto& entry : parameter->ExtractSubKeys()) {
        if (!entry || !entry->Data) continue;
        entry->Data->SeekToBeginning();
        // The channel is one byte and the unit two. Other sub-keys are skipped, a repeated one
        // overwrites, and one that is absent leaves the earlier value in place.
        if (entry->KeyValue == FlowRateSubKey::ChannelID.Value())
            channelId_ = entry->Data->ReadByte();
        else if (entry->KeyValue == FlowRateSubKey::Unit.Value())
            unit_ = entry->Data->ReadUInt16();
    }
    PelagonData::ProcessParameter(parameter);
}

const FlowRateModel::FlowRateValue* FlowRateModel::Entry() const {
    const auto& lookup = FlowRateLookup();
    // A missing unit is looked up as code 0, which is why the name getters test unit_ before they
    // rely on this.
    const auto it = lookup.find(unit_.value_or(0));
    return it == lookup.end() ? nullptr : &it->second;
}

VolumeUnit FlowRateModel::VolumeUnit() const {
    const auto* entry = Entry();
    return entry ? std::get<1>(*entry) : Model::VolumeUnit::Unknown;
}

TimeUnit FlowRateModel::TimeUnit() const {
    const auto* entry = Entry();
    return entry ? std::get<2>(*entry) : Model::TimeUnit::Seconds;
}

std::optional<std::string> FlowRateModel::UnitName() const {
    if (!unit_) return std::nullopt;
    // A code without a description still gets a name, so a caller can tell an unknown unit from an
    // absent one, which gives none.
    const char* text = Description(static_cast<FlowRateUnits>(*unit_));
    return std::string(text ? text : "Unknown");
}

std::optional<std::string> FlowRateModel::VolumeUnitName() const {
    if (!unit_) return std::nullopt;
    if (!Entry()) return std::string("Unknown");
    return std::string(Description(VolumeUnit()));
}

std::optional<std::string> FlowRateModel::TimeUnitName() const {
    if (!unit_) return std::nullopt;
    // Checked apart from TimeUnit(), which answers Seconds for an unlisted code; without this line
    // that fallback would be shown as a real unit.
    if (!Entry()) return std::string("Unknown");
    return std::string(Description(TimeUnit()));
}

void FlowRateModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("ChannelId", ToProperty(channelId_));
    visit("Unit", ToProperty(unit_));
    visit("UnitName", ToProperty(UnitName()));
    visit("VolumeUnit", ToProperty(VolumeUnit()));
    visit("VolumeUnitName", ToProperty(VolumeUnitName()));
    visit("TimeUnit", ToProperty(TimeUnit()));
    visit("TimeUnitName", ToProperty(TimeUnitName()));
}

std::string CurrentMeterReadingModel::Formatted() const { return Value ? fmt::format("{}", *Value) : ""; }

void CurrentMeterReadingModel::ProcessParameter(const ParameterPtr& parameter) {
    // The value is the parameter's whole data, with no sub-keys around it. Without data the old
    // Value stays and the base class is not called.
    if (!parameter || !parameter->Data) return;
    parameter->Data->SeekToBeginning();
    Value = parameter->Data->ReadUInt32();
    PelagonData::ProcessParameter(parameter);
}

void CurrentMeterReadingModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("Value", ToProperty(Value));
    visit("Formatted", ToProperty(Formatted()));
}

}  // namespace Varnok::Pelagon::Model
