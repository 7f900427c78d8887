/*
 * Decodes a meter's type and size codes and turns them into names. ProcessParameter stores the raw
 * codes found under the sub-keys. The getters translate on request: the size through MeterSize,
 * the type through one lookup shared by all instances.
 */
#include "platform/model/MeterAttributesModel.hpp"

#include "platform/protocol/PelagonSubKeys.hpp"

namespace Varnok::Pelagon::Model {

namespace {

MeterAttributesModel::MeterTypeLookup& KnownMeterTypes() {
    // Created on the first call, so a lookup can be installed even during static initialization.
    static MeterAttributesModel::MeterTypeLookup lookup;
    return lookup;
}

}  // namespace

void MeterAttributesModel::SetKnownMeterTypes(MeterTypeLookup lookup) { KnownMeterTypes() = std::move(lookup); }

void MeterAttributesModel::ProcessParameter(const ParameterPtr& parameter) {
    if (!parameter) return;
    if (parameter->Data) parameter->Data->SeekToBeginning();
    const auto entries = parameter->ExtractSubKeys();
    // A missing sub-key leaves its field alone, so values from several entries add up.
    if (const auto size = entries[MeterAttributesSubKey::NominalSize]) NominalSize = size->ReadUInt16();
    if (const auto type = entries[MeterAttributesSubKey::Type]) Type = type->ReadUInt16();
    PelagonData::ProcessParameter(parameter);
}

MeterSize MeterAttributesModel::NominalSizeEnum() const {
    if (!NominalSize) return MeterSize::Unknown;
    const auto size = static_cast<MeterSize>(*NominalSize);
    // A code without a name becomes Unknown here; NominalSize keeps the raw number.
    return EnumName(size) ? size : MeterSize::Unknown;
}

std::string MeterAttributesModel::NominalSizeName() const { return Description(NominalSizeEnum()); }

std::string MeterAttributesModel::TypeName() const {
    if (!Type) return "";
    const auto& lookup = KnownMeterTypes();
    // An empty std::function tests false, which avoids calling it before installation.
    return lookup ? lookup(*Type) : std::string("Unknown");
}

void MeterAttributesModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("Type", ToProperty(Type));
    visit("NominalSize", ToProperty(NominalSize));
    visit("NominalSizeEnum", ToProperty(NominalSizeEnum()));
    visit("NominalSizeName", ToProperty(NominalSizeName()));
    visit("TypeName", ToProperty(TypeName()));
}

}  // namespace Varnok::Pelagon::Model
