/*
 * Turns one two-byte mode number into three enum views, three display texts and an activation
 * flag. The number is the sole decoded state: ProcessParameter or the stream constructor fills it,
 * and the getters recompute from it on each call, so they cannot disagree. Two templates carry the
 * mapping for the firmware, endpoint and meter enums, and VisitProperties publishes the raw number
 * with what is derived from it.
 */
#include "platform/model/OperatingModeModel.hpp"

#include "platform/model/ModelValues.hpp"

namespace Varnok::Pelagon::Model {

namespace {

// The cast accepts any 16-bit number, so EnumName decides whether it is a member. A mode of 20
// casts without complaint, has no name and becomes Undefined.
template <class E>
E Member(const std::optional<uint16_t>& mode) {
    if (!mode) return E::Undefined;
    const auto value = static_cast<E>(*mode);
    return EnumName(value) ? value : E::Undefined;
}

// Unlike Member, this keeps absent and unrecognised apart: no mode gives no text, 20 gives
// "Unknown". A reported 65535 is a member and takes its enum's own text, "Undefined" on the
// endpoint screens.
template <class E>
std::optional<std::string> ModeText(const std::optional<uint16_t>& mode) {
    if (!mode) return std::nullopt;
    const auto value = static_cast<E>(*mode);
    if (!EnumName(value)) return std::string("Unknown");
    return std::string(Description(value));
}

}  // namespace

FirmwareOperatingModes OperatingModeModel::FirmwareOperatingMode() const {
    return Member<FirmwareOperatingModes>(OperatingMode);
}
EndpointOperatingModes OperatingModeModel::EndpointOperatingMode() const {
    return Member<EndpointOperatingModes>(OperatingMode);
}
MeterOperatingModes OperatingModeModel::MeterOperatingMode() const {
    return Member<MeterOperatingModes>(OperatingMode);
}

std::optional<std::string> OperatingModeModel::OperatingModeString() const {
    return ModeText<FirmwareOperatingModes>(OperatingMode);
}
std::optional<std::string> OperatingModeModel::EndpointOperatingModeString() const {
    return ModeText<EndpointOperatingModes>(OperatingMode);
}
std::optional<std::string> OperatingModeModel::MeterOperatingModeString() const {
    return ModeText<MeterOperatingModes>(OperatingMode);
}

bool OperatingModeModel::EndpointCanActivate() const {
    using E = EndpointOperatingModes;
    // Modes 0, 1, 2 and 11 qualify. An absent mode arrives as Undefined and yields false.
    const auto mode = EndpointOperatingMode();
    return mode == E::Sleep || mode == E::Hibernate || mode == E::WakeOnConsumption || mode == E::Storage;
}

std::string OperatingModeModel::GetMeterOperatingModeDescription(uint16_t mode) {
    // The dereference relies on ModeText being empty for an absent mode alone; a plain number is
    // never absent.
    return *ModeText<MeterOperatingModes>(mode);
}

void OperatingModeModel::ProcessParameter(const ParameterPtr& parameter) {
    // With no data the earlier OperatingMode and Parameter both stay. Otherwise the base call
    // follows the read, storing the parameter and rewinding its data for the next reader.
    auto* data = Detail::Rewound(parameter);
    if (data == nullptr) return;
    OperatingMode = data->ReadUInt16();
    PelagonData::ProcessParameter(parameter);
}

void OperatingModeModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("OperatingMode", ToProperty(OperatingMode));
    visit("FirmwareOperatingMode", ToProperty(FirmwareOperatingMode()));
    visit("EndpointOperatingMode", ToProperty(EndpointOperatingMode()));
    visit("MeterOperatingMode", ToProperty(MeterOperatingMode()));
    visit("OperatingModeString", ToProperty(OperatingModeString()));
    visit("EndpointOperatingModeString", ToProperty(EndpointOperatingModeString()));
    visit("MeterOperatingModeString", ToProperty(MeterOperatingModeString()));
    visit("EndpointCanActivate", ToProperty(EndpointCanActivate()));
}

}  // namespace Varnok::Pelagon::Model
