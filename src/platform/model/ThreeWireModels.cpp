#include "platform/model/ThreeWireModels.hpp"

#include <array>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"

namespace Varnok::Pelagon::Model {

namespace {

using SubKey = ThreeWireConfigurationSubKey;

struct ChannelField {
    const PelagonKey& SubKeyOf;
    void (*Read)(ThreeWireChannelModel& model, IO::StreamBase& value);
};

// One row per sub-key, in the order the channel's value lists them.
const std::array<ChannelField, 7>& ChannelFields() {
    static const std::array<ChannelField, 7> fields{{
        {SubKey::ChannelID, [](ThreeWireChannelModel& m, IO::StreamBase& s) { m.ChannelId = s.ReadByte(); }},
        {SubKey::Protocol, [](ThreeWireChannelModel& m, IO::StreamBase& s) { m.Protocol = s.ReadByte(); }},
        {SubKey::SensusFieldMask,
         [](ThreeWireChannelModel& m, IO::StreamBase& s) { m.SensusFieldMask = s.ReadUInt32(); }},
        {SubKey::DialCount, [](ThreeWireChannelModel& m, IO::StreamBase& s) { m.DialCount = s.ReadByte(); }},
        {SubKey::Resolution, [](ThreeWireChannelModel& m, IO::StreamBase& s) { m.Resolution = s.ReadSByte(); }},
        {SubKey::Unit, [](ThreeWireChannelModel& m, IO::StreamBase& s) { m.Unit = s.ReadUInt16(); }},
        {SubKey::TemperatureFormat,
         [](ThreeWireChannelModel& m, IO::StreamBase& s) { m.TemperatureFormat = s.ReadByte(); }},
    }};
    return fields;
}

}  // namespace

ThreeWireChannelModel::ThreeWireChannelModel(const PacketPtr& packet) : PelagonData(Key) {
    ProcessEveryParameter(packet);
    Parameter.reset();
}

void ThreeWireChannelModel::ProcessParameter(const ParameterPtr& parameter) {
    if (!parameter) return;
    if (parameter->Data) {
        parameter->Data->SeekToBeginning();
        for (const auto& entry : parameter->ExtractSubKeys()) {
            if (!entry || !entry->Data) continue;
            for (const auto& field : ChannelFields()) {
                if (field.SubKeyOf.Value() != entry->KeyValue) continue;
                entry->Data->SeekToBeginning();
                field.Read(*this, *entry->Data);
                break;
            }
        }
    }
    PelagonData::ProcessParameter(parameter);
}

std::optional<bool> ThreeWireChannelModel::MaskBit(uint32_t bit) const {
    if (!SensusFieldMask) return std::nullopt;
    return (*SensusFieldMask & bit) != 0;
}

bool ThreeWireChannelModel::AppendProgramBuilder(PelagonPacketBuilder& builder, Options) {
    if (!ChannelId || !DialCount) return false;
    const uint8_t channel = *ChannelId;
    const uint8_t dials = *DialCount;
    builder.Parameters.AddSubKey(Key.Value(), [channel, dials](PelagonSubKeyValueBuilder& entries) {
        entries.Add(SubKey::ChannelID, channel);
        entries.Add(SubKey::DialCount, dials);
    });
    return true;
}

void ThreeWireChannelModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("ChannelId", ToProperty(ChannelId));
    visit("Protocol", ToProperty(Protocol));
    visit("SensusFieldMask", ToProperty(SensusFieldMask));
    visit("DialCount", ToProperty(DialCount));
    visit("Resolution", ToProperty(Resolution));
    visit("Unit", ToProperty(Unit));
    visit("TemperatureFormat", ToProperty(TemperatureFormat));
    visit("DigitsFromEncoder", ToProperty(DigitsFromEncoder()));
    visit("IsInitialized", ToProperty(IsInitialized()));
    visit("SendEncoderTemperatureToEndpoint", ToProperty(SendEncoderTemperatureToEndpoint()));
    visit("SendEncoderPressureToEndpoint", ToProperty(SendEncoderPressureToEndpoint()));
}

ThreeWireModel::ThreeWireModel(const PacketPtr& packet) : PelagonData(Key) {
    QuorinFunctionalType = std::make_shared<QuorinFunctionalTypeModel>(packet);
    Channels.emplace();
    if (!packet) return;
    for (const auto& parameter : packet->Parameters) {
        if (!parameter || parameter->KeyValue != Key.Value()) continue;
        auto channel = std::make_shared<ThreeWireChannelModel>(ParameterPtr(parameter));
        if (channel->ChannelId) Insert(channel);
    }
}

ThreeWireModel::ThreeWireModel(const std::vector<ThreeWireChannelPtr>* channels,
                               std::shared_ptr<QuorinFunctionalTypeModel> functionalType)
    : PelagonData(Key) {
    if (channels == nullptr || !functionalType) return;
    QuorinFunctionalType = std::move(functionalType);
    Channels.emplace();
    for (const auto& channel : *channels)
        if (channel && channel->ChannelId) Insert(channel);
}

ThreeWireModel::ThreeWireModel(const ParameterPtr&) : PelagonData(Key) {
    throw NotSupportedException("Cannot create ThreeWireModel from read parameter");
}

void ThreeWireModel::ProcessParameter(const ParameterPtr&) {
    throw NotSupportedException("Cannot create ThreeWireModel from read parameter");
}

bool ThreeWireModel::AppendProgramBuilder(PelagonPacketBuilder&, Options) {
    throw NotSupportedException("this is implemented elsewhere");
}

void ThreeWireModel::Insert(const ThreeWireChannelPtr& channel) {
    const uint8_t id = *channel->ChannelId;
    if (!Channels->emplace(id, channel).second)
        throw ArgumentException(fmt::format("An item with the same key has already been added. Key: {}", id));
}

void ThreeWireModel::Add(const ThreeWireChannelPtr& channel) {
    if (!channel || !channel->ChannelId) throw InvalidOperationException("Nullable object must have a value.");
    if (!Channels) Channels.emplace();
    Insert(channel);
}

void ThreeWireModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("IsInitialized", ToProperty(IsInitialized()));
}

}  // namespace Varnok::Pelagon::Model
