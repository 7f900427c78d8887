#pragma once
// The encoder channels a device reads over its three-wire interface
// (ThreeWireConfiguration 0x43, one structured entry per channel), and the
// device's channels gathered by number with its functional type.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/model/IdentityModels.hpp"
#include "platform/model/QuorinFunctionalTypeModel.hpp"
#include "platform/model/SubKeyDecoders.hpp"

namespace Varnok::Pelagon::Model {

class ThreeWireChannelModel : public PelagonData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::ThreeWireConfiguration;

    ThreeWireChannelModel() : PelagonData(Key) {}
    explicit ThreeWireChannelModel(const ParameterPtr& parameter) : PelagonData(Key) { ConstructFrom(parameter); }
    // Every channel entry of the packet in order, later values over earlier ones;
    // no parameter is kept.
    explicit ThreeWireChannelModel(const PacketPtr& packet);

    std::optional<uint8_t> ChannelId;
    std::optional<uint8_t> Protocol;
    std::optional<uint32_t> SensusFieldMask;
    std::optional<uint8_t> DialCount;
    std::optional<int8_t> Resolution;
    std::optional<uint16_t> Unit;
    std::optional<uint8_t> TemperatureFormat;

    // The channel's sub-keys, in the order its value lists them.
    static const SubKeyDecoders<ThreeWireChannelModel>& PropMapper();

    std::optional<uint8_t> DigitsFromEncoder() const { return DialCount; }
    bool IsInitialized() const { return ChannelId.has_value(); }
    std::optional<bool> SendEncoderTemperatureToEndpoint() const { return MaskBit(0x04); }
    std::optional<bool> SendEncoderPressureToEndpoint() const { return MaskBit(0x10); }

    // The channel id and the dial count, when both are known.
    bool AppendProgramBuilder(PelagonPacketBuilder& builder, Options options = {}) override;
    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;

private:
    std::optional<bool> MaskBit(uint32_t bit) const;
};

using ThreeWireChannelPtr = std::shared_ptr<ThreeWireChannelModel>;

class ThreeWireModel : public PelagonData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::ThreeWireConfiguration;

    ThreeWireModel() : PelagonData(Key) {}
    // The packet's channels that carry a channel id, and its functional type.
    explicit ThreeWireModel(const PacketPtr& packet);
    // Nothing but the key unless both are given.
    ThreeWireModel(const std::vector<ThreeWireChannelPtr>* channels,
                   std::shared_ptr<QuorinFunctionalTypeModel> functionalType);
    // A device's channels come in several entries: one entry cannot make the model.
    explicit ThreeWireModel(const ParameterPtr& parameter);

    std::optional<std::map<uint8_t, ThreeWireChannelPtr>> Channels;
    std::shared_ptr<QuorinFunctionalTypeModel> QuorinFunctionalType;

    bool IsInitialized() const { return Channels.has_value(); }
    // A second channel of the same number is an ArgumentException; a channel
    // without a number an InvalidOperationException.
    void Add(const ThreeWireChannelPtr& channel);

    // Each channel programs itself.
    bool AppendProgramBuilder(PelagonPacketBuilder& builder, Options options = {}) override;
    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;

private:
    void Insert(const ThreeWireChannelPtr& channel);
};

}  // namespace Varnok::Pelagon::Model
