/*
 * Decodes three-wire encoder channels and gathers them by number. A channel model fills its
 * optional members from sub-keys through a shared decoder table, and can write its id and dial
 * count back into a packet builder. The gathering model makes one channel per matching parameter
 * and stores it through Insert, which relies on both the map and the channel id being there; its
 * callers check or create them first.
 */
#include "platform/model/ThreeWireModels.hpp"

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"

namespace Varnok::Pelagon::Model {

namespace {

using SubKey = ThreeWireConfigurationSubKey;

}  // namespace

const SubKeyDecoders<ThreeWireChannelModel>& ThreeWireChannelModel::PropMapper() {
    static const auto mapper = [] {
        using M = ThreeWireChannelModel;
        SubKeyDecoders<M> t(PelagonCoreKey::ThreeWireConfiguration);
        t.Field(SubKey::ChannelID, &M::ChannelId)
            .Field(SubKey::Protocol, &M::Protocol)
            .Field(SubKey::SensusFieldMask, &M::SensusFieldMask)
            .Field(SubKey::DialCount, &M::DialCount)
            .Field(SubKey::Resolution, &M::Resolution)
            .Field(SubKey::Unit, &M::Unit)
            .Field(SubKey::TemperatureFormat, &M::TemperatureFormat);
        return t;
    }();
    return mapper;
}

ThreeWireChannelModel::ThreeWireChannelModel(const PacketPtr& packet) : PelagonData(Key) {
    ProcessEveryParameter(packet);
    // The members may now mix values from several entries, so no single parameter stands for this
    // model.
    Parameter.reset();
}

void ThreeWireChannelModel::ProcessParameter(const ParameterPtr& parameter) {
    if (!parameter) return;
    PropMapper().Map(parameter.get(), *this);
    PelagonData::ProcessParameter(parameter);
}

std::optional<bool> ThreeWireChannelModel::MaskBit(uint32_t bit) const {
    // Unknown mask and cleared bit stay distinct: without a mask the answer is none, while mask
    // 0x04 gives true for bit 0x04 and false for bit 0x10.
    if (!SensusFieldMask) return std::nullopt;
    return (*SensusFieldMask & bit) != 0;
}

bool ThreeWireChannelModel::AppendProgramBuilder(PelagonPacketBuilder& builder, Options) {
    if (!ChannelId || !DialCount) return false;
    const uint8_t channel = *ChannelId;
    const uint8_t dials = *DialCount;
    // The lambda holds copies, so the entries do not depend on this model living on or staying
    // unchanged. The other members are not written.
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
    // Created before the packet check, so a null packet gives an initialized model with no
    // channels rather than an uninitialized one.
    Channels.emplace();
    if (!packet) return;
    for (const auto& parameter : packet->Parameters) {
        if (!parameter || parameter->KeyValue != Key.Value()) continue;
        auto channel = std::make_shared<ThreeWireChannelModel>(ParameterPtr(parameter));
        // An entry without a channel id is passed over, but two entries with the same id make
        // Insert throw and the construction fail.
        if (channel->ChannelId) Insert(channel);
    }
}

ThreeWireModel::ThreeWireModel(const std::vector<ThreeWireChannelPtr>* channels,
                               std::shared_ptr<QuorinFunctionalTypeModel> functionalType)
    : PelagonData(Key) {
    // Both are tested before either is stored, so with one missing Channels stays unset and
    // IsInitialized is false.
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
    // emplace leaves an existing entry in place, so a repeated id throws with the map unchanged: a
    // second channel 3 ends its message with "Key: 3".
    if (!Channels->emplace(id, channel).second)
        throw ArgumentException(fmt::format("An item with the same key has already been added. Key: {}", id));
}

void ThreeWireModel::Add(const ThreeWireChannelPtr& channel) {
    // Checked before the map is created, so a rejected first channel leaves the model
    // uninitialized.
    if (!channel || !channel->ChannelId) throw InvalidOperationException("Nullable object must have a value.");
    if (!Channels) Channels.emplace();
    Insert(channel);
}

void ThreeWireModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("IsInitialized", ToProperty(IsInitialized()));
}

}  // namespace Varnok::Pelagon::Model
