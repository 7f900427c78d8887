/*
 * Carries an endpoint's one-byte meter mode from the device to the programming screen and back
 * into a program packet. Process takes the mode and the hardware version from the same packet,
 * because the screen entry depends on both. Writing does not look at the hardware; it needs a mode
 * here and one in the model just read from the device.
 */
#include "programming/MeterModeModel.hpp"

#include "core/Exceptions.hpp"
#include "core/collections/OfType.hpp"
#include "domain/extensions/EnumExtensions.hpp"
#include "domain/records/GroupAndOrder.hpp"
#include "domain/vocabulary/ParameterIds.hpp"
#include "domain/vocabulary/Parameters.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon::Data {

using Varnok::Pelagon::PelagonCoreKey;
using Varnok::Pelagon::Model::PropertyVisitor;
using Varnok::Pelagon::Model::ToProperty;

void MeterModeModel::ProcessParameter(const ParameterPtr& parameter) {
    PelagonData::ProcessParameter(parameter);
    // A parameter without data still reaches the base class, but the mode decoded earlier stays.
    if (!parameter || !parameter->Data) return;
    Mode = parameter->Data->ReadByte();
}

void MeterModeModel::Process(const PacketPtr& packet) {
    if (!packet) return;
    ProcessParameter(FindParameter(packet.get(), Key.Value()));
    // A packet without the hardware key leaves the earlier HardwareVersion in place.
    if (const auto hardware = FindParameter(packet.get(), PelagonCoreKey::HardwareVersion.Value()))
        HardwareVersion = std::make_shared<HardwareVersionModel>(hardware);
}

std::optional<std::string> MeterModeModel::EndpointType() const {
    if (!Mode) return std::nullopt;
    return Extensions::GetDescription(static_cast<Modes>(*Mode)).value_or("Unknown");
}

bool MeterModeModel::IsProgrammableHardware() const {
    // Unknown hardware counts as not programmable, so a model built from a mode byte alone gives
    // no screen entry until HardwareVersion is set.
    if (!HardwareVersion) return false;
    const auto& h = *HardwareVersion;
    return h.IsTeskarPardex() || h.IsTeskarVreb() || h.IsTeskarVrec() || h.IsTeskarVrem();
}

IProgrammableItem::Items MeterModeModel::Parameters() const {
    Items items;
    if (!Mode || !IsProgrammableHardware()) return items;
    const std::string id(ParameterIds::EndpointMeterMode);
    ViewModel::ProgrammableItem item;
    item.Id = id;
    item.Name = std::string(Varnok::Ostrel::Parameters::EndpointMeterMode);
    item.SetGroupAndOrder(Varnok::Ostrel::Model::GroupAndOrder::Endpoint);
    item.ParameterType = ViewModel::ProgrammableItemParameterType::Endpoint;
    auto value = std::make_shared<ViewModel::ProgrammableItemValue<std::optional<std::string>>>();
    value->Id = id;
    // The mode travels as decimal text and has to match the selection keys below: mode 1 is "1",
    // listed as "Pulse/QXN Mode".
    value->Value = std::to_string(*Mode);
    value->ValueType = "string";
    value->Selections.emplace();
    for (const auto& entry : EnumNames<Modes>::Entries) {
        // The current value was set before this skip, so a device in mode 2 still shows "2" while
        // the choices are only "0" and "1".
        if (entry.Value == Modes::ReedSwitch) continue;
        value->Selections->emplace_back(std::to_string(static_cast<int>(entry.Value)),
                                        Extensions::GetDescription(entry.Value));
    }
    item.Value = std::move(value);
    items.push_back(std::move(item));
    return items;
}

// The endpoint programmer builds the model from the screen's value itself and
// the mode is read with the force read, so neither item path is ever taken.
bool MeterModeModel::Parse(const nlohmann::ordered_json&) {
    throw NotSupportedException("The meter mode item takes no JSON intake: the endpoint programmer builds it.");
}

bool MeterModeModel::AppendToRead(Varnok::Pelagon::PelagonPacketBuilder&, IProgrammableItem::Options) {
    throw NotSupportedException("The meter mode item is not read through the item list: the force read reads it.");
}

bool MeterModeModel::AppendToProgram(Varnok::Pelagon::PelagonPacketBuilder& builder, const ExistingData& existingData,
                                     IProgrammableItem::Options) {
    if (!Mode) return false;
    const auto current = Varnok::Collections::FirstOfType<MeterModeModel>(existingData);
    // The device's mode is tested for presence only. Its value is not compared, so an unchanged
    // mode is written as well.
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
