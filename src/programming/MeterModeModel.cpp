#include "programming/MeterModeModel.hpp"

#include "domain/extensions/EnumExtensions.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon::Data {

using Varnok::Pelagon::PelagonCoreKey;
using Varnok::Pelagon::Model::PropertyVisitor;
using Varnok::Pelagon::Model::ToProperty;

void MeterModeModel::ProcessParameter(const ParameterPtr& parameter) {
    PelagonData::ProcessParameter(parameter);
    if (!parameter || !parameter->Data) return;
    Mode = parameter->Data->ReadByte();
}

void MeterModeModel::Process(const PacketPtr& packet) {
    if (!packet) return;
    ProcessParameter(FindParameter(packet.get(), Key.Value()));
    if (const auto hardware = FindParameter(packet.get(), PelagonCoreKey::HardwareVersion.Value()))
        HardwareVersion = std::make_shared<HardwareVersionModel>(hardware);
}

std::optional<std::string> MeterModeModel::EndpointType() const {
    if (!Mode) return std::nullopt;
    return Extensions::GetDescription(static_cast<Modes>(*Mode)).value_or("Unknown");
}

bool MeterModeModel::IsProgrammableHardware() const {
    if (!HardwareVersion) return false;
    const auto& h = *HardwareVersion;
    return h.IsTeskarPardex() || h.IsTeskarVreb() || h.IsTeskarVrec() || h.IsTeskarVrem();
}

bool MeterModeModel::AppendToProgram(Varnok::Pelagon::PelagonPacketBuilder& builder,
                                     const std::vector<std::shared_ptr<PelagonData>>& existingData, Options) {
    if (!Mode) return false;
    std::shared_ptr<MeterModeModel> current;
    for (const auto& model : existingData)
        if ((current = std::dynamic_pointer_cast<MeterModeModel>(model))) break;
    if (!current || !current->Mode) return false;
    builder.Parameters.Add(Key, *Mode);
    return true;
}

void MeterModeModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("Mode", ToProperty(Mode));
    visit("IsQxn", ToProperty(IsQxn()));
    visit("EndpointType", ToProperty(EndpointType()));
}

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon::Data
