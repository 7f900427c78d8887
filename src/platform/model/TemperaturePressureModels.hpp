#pragma once
// Fluid and ambient temperature (Temperature 0x38) and pressure (Pressure
// 0x39): one channel model per parameter, and the models that collect a
// packet's channels, the first of each channel id kept.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/EnumNames.hpp"
#include "platform/model/IChannelModel.hpp"
#include "platform/model/PelagonData.hpp"
#include "platform/model/SubKeyDecoders.hpp"
#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Pelagon::Model {

class TemperatureChannelModel : public PelagonData {
public:
    VARNOK_CLASS_ENUM(Units, std::uint16_t, Celsius = 0, Fahrenheit = 1, Kelvin = 2);

    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::Temperature;
    TemperatureChannelModel() : PelagonData(Key) {}
    explicit TemperatureChannelModel(const ParameterPtr& parameter) : PelagonData(Key) { ConstructFrom(parameter); }

    std::optional<uint8_t> ChannelId;
    std::optional<float> ValueFloat;
    std::optional<double> ValueDouble;
    std::optional<int16_t> ValueInt;
    std::optional<uint16_t> Unit;
    std::optional<int8_t> Resolution;
    std::optional<float> FinalOffsetFloat;
    std::optional<double> FinalOffsetDouble;

    bool ValueIsValid() const;
    // "°C", "°F", "°K"; none for another or an absent unit.
    std::optional<std::string> UnitAbbreviation() const;
    // The unit's member name, a code without one in decimal, "Celsius" when absent.
    std::string UnitName() const;

    static const SubKeyDecoders<TemperatureChannelModel>& PropMapper();

    void VisitProperties(const PropertyVisitor& visit) const override;
    // Public so that the collecting model can feed one parameter per channel.
    void ProcessParameter(const ParameterPtr& parameter) override;
};

class PressureChannelModel : public PelagonData {
public:
    VARNOK_CLASS_ENUM(Units, std::uint16_t, Bar = 0, PSI = 1);

    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::Pressure;
    PressureChannelModel() : PelagonData(Key) {}
    explicit PressureChannelModel(const ParameterPtr& parameter) : PelagonData(Key) { ConstructFrom(parameter); }

    std::optional<uint8_t> ChannelId;
    std::optional<float> ValueFloat32;
    std::optional<double> ValueFloat64;
    std::optional<int16_t> ValueInteger16;
    std::optional<uint16_t> Unit;
    std::optional<int8_t> IntegerResolution;
    std::optional<float> FinalOffsetFloat32;
    std::optional<double> FinalOffsetFloat64;

    // "Bar" or "PSI"; "Unknown" for an absent or undefined unit.
    std::string UnitName() const;

    static const SubKeyDecoders<PressureChannelModel>& PropMapper();

    void VisitProperties(const PropertyVisitor& visit) const override;
    void ProcessParameter(const ParameterPtr& parameter) override;
};

// The channels of one key in the order added; Self is the collecting model.
template <class Self, class Channel>
class ChannelListModel : public PelagonData, public IChannelModel<Self> {
public:
    using ChannelPtr = std::shared_ptr<Channel>;

    const std::vector<ChannelPtr>& Channels() const { return channels_; }

    Self& AddChannel(const ParameterPtr& parameter) override {
        return AddChannel(std::make_shared<Channel>(parameter));
    }
    // A missing channel, one without ChannelId and one whose ChannelId is
    // already listed are ignored (the first stays).
    Self& AddChannel(const ChannelPtr& channel) {
        if (channel && channel->ChannelId && !Find(*channel->ChannelId)) channels_.push_back(channel);
        return static_cast<Self&>(*this);
    }

    // Every parameter of the packet with the key, in order.
    void Process(const PacketPtr& packet) override {
        if (!packet) return;
        for (const auto& parameter : packet->Parameters)
            if (parameter && parameter->KeyValue == Key.Value()) AddChannel(ParameterPtr(parameter));
    }
    void ProcessParameter(const ParameterPtr& parameter) override { AddChannel(parameter); }

protected:
    explicit ChannelListModel(const PelagonKey& key) : PelagonData(key) {}
    void SetChannelList(std::vector<ChannelPtr> channels) { channels_ = std::move(channels); }
    ChannelPtr Find(uint8_t channelId) const {
        for (const auto& channel : channels_)
            if (channel->ChannelId == channelId) return channel;
        return nullptr;
    }

private:
    std::vector<ChannelPtr> channels_;
};

class TemperatureModel : public ChannelListModel<TemperatureModel, TemperatureChannelModel> {
public:
    VARNOK_CLASS_ENUM(Channel, std::uint8_t, FluidTemperature = 0, AmbientTemperature = 1);

    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::Temperature;
    TemperatureModel() : ChannelListModel(Key) {}
    explicit TemperatureModel(const ParameterPtr& parameter) : ChannelListModel(Key) { AddChannel(parameter); }
    explicit TemperatureModel(const PacketPtr& packet) : ChannelListModel(Key) { Process(packet); }

    void SetChannels(std::vector<ChannelPtr> channels) { SetChannelList(std::move(channels)); }
    // The first channel with id 0 (fluid) or 1 (ambient); none without one.
    ChannelPtr FluidTemperature() const { return Find(0); }
    ChannelPtr AmbientTemperature() const { return Find(1); }
};

class PressureModel : public ChannelListModel<PressureModel, PressureChannelModel> {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::Pressure;
    PressureModel() : ChannelListModel(Key) {}
    explicit PressureModel(const ParameterPtr& parameter) : ChannelListModel(Key) { AddChannel(parameter); }
    // The first Pressure parameter, then all of them (the first again, ignored as a duplicate).
    explicit PressureModel(const PacketPtr& packet) : ChannelListModel(Key) {
        ConstructFrom(packet);
        Process(packet);
    }
};

}  // namespace Varnok::Pelagon::Model
