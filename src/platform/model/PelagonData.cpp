/*
 * Gives the models their shared path from packet to decoded value: find the parameter with the
 * model's key, pass it to the virtual ProcessParameter, keep it. It also holds the default request
 * builders, the lookup of properties by name and the lock marking. Derived models override
 * ProcessParameter and VisitProperties, and the helpers here reach those overrides.
 */
#include "platform/model/PelagonData.hpp"

#include <algorithm>

namespace Varnok::Pelagon::Model {

PelagonData::PelagonData(const PelagonKey& key) : Key(key) {}

PelagonData::ParameterPtr PelagonData::FindParameter(const PelagonPacket* packet, uint16_t keyValue) {
    if (packet == nullptr) return nullptr;
    for (const auto& parameter : packet->Parameters)
        if (parameter && parameter->KeyValue == keyValue) return parameter;
    return nullptr;
}

void PelagonData::ConstructFrom(const PacketPtr& packet, const std::function<void()>& beforeProcessing) {
    // A missing key still leads to ProcessParameter with null, so overrides must accept null.
    // Packet is assigned last and is not yet set while an override decodes.
    const auto parameter = FindParameter(packet.get(), Key.Value());
    if (beforeProcessing) beforeProcessing();
    ProcessParameter(parameter);
    Packet = packet;
}

void PelagonData::ConstructFrom(const ParameterPtr& parameter, const std::function<void()>& beforeProcessing) {
    if (beforeProcessing) beforeProcessing();
    ProcessParameter(parameter);
}

void PelagonData::Process(const PacketPtr&) {}

void PelagonData::ProcessParameter(const ParameterPtr& parameter) {
    Parameter = parameter;
    // The stream keeps its position and is shared through the parameter, so it is rewound for
    // whoever reads next.
    if (parameter && parameter->Data) parameter->Data->SeekToBeginning();
}

void PelagonData::ProcessParameters(const std::vector<ParameterPtr>& parameters) {
    for (const auto& parameter : parameters) ProcessParameter(parameter);
}

void PelagonData::ProcessParameters(const PelagonParameterList& parameters) {
    for (const auto& parameter : parameters) ProcessParameter(parameter);
}

void PelagonData::ProcessEveryParameter(const PacketPtr& packet) {
    if (!packet) return;
    // For a repeated key, Parameter ends up at the last match, where ProcessFirstParameter stops
    // at the first.
    for (const auto& parameter : packet->Parameters)
        if (parameter && parameter->KeyValue == Key.Value()) ProcessParameter(parameter);
}

void PelagonData::ProcessFirstParameter(const PacketPtr& packet) {
    if (!packet) return;
    ProcessParameter(FindParameter(packet.get(), Key.Value()));
}

bool PelagonData::AppendReadBuilder(PelagonPacketBuilder& builder, Options) {
    builder.Parameters.Add(Key);
    return true;
}

bool PelagonData::AppendProgramBuilder(PelagonPacketBuilder&, Options) { return false; }
bool PelagonData::AppendPreprogramReadBuilder(PelagonPacketBuilder&, Options) { return false; }

void PelagonData::VisitProperties(const PropertyVisitor& visit) const {
    visit("Key", ToProperty(Key.Value()));
    visit("IsValid", ToProperty(IsValid()));
    visit("Locked", ToProperty(Locked));
}

std::optional<PropertyValue> PelagonData::GetProperty(std::string_view name) const {
    // An empty result means no such name; a found but absent value is an engaged result holding
    // monostate. The visit runs to its end, and the first match is kept.
    std::optional<PropertyValue> found;
    VisitProperties([&](std::string_view n, const PropertyValue& value) {
        if (!found && n == name) found = value;
    });
    return found;
}

void PelagonData::ApplyLockState(std::span<PelagonData* const> models, std::span<const uint16_t> lockedKeys) {
    for (auto* model : models) {
        if (model == nullptr) continue;
        // Assigned both ways, so a key gone from the list unlocks its model.
        model->Locked = std::find(lockedKeys.begin(), lockedKeys.end(), model->Key.Value()) != lockedKeys.end();
    }
}

}  // namespace Varnok::Pelagon::Model
