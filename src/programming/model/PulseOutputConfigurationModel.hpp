#pragma once
// The meter's pulse outputs (PulseOutputConfiguration 0x0045): one channel per
// reply entry, the scaled and unscaled channel the programming screen edits,
// and the per-size pulse table and formulas behind its defaults and limits.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/EnumNames.hpp"
#include "platform/model/IChannelModel.hpp"
#include "platform/model/PelagonData.hpp"
#include "platform/model/Units.hpp"
#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon::Data {

using Varnok::Pelagon::PelagonExtendedKey;
using Varnok::Pelagon::Model::MeterSize;
using Varnok::Pelagon::Model::PelagonData;
using Varnok::Pelagon::Model::VolumeUnit;

class PulseOutputConfigurationModel : public PelagonData,
                                      public Varnok::Pelagon::Model::IChannelModel<PulseOutputConfigurationModel> {
public:
    // PulseTotalizer is a second name of ScaledPulse.
    VARNOK_CLASS_ENUM(FunctionalTypes, std::uint8_t,
        Disabled = 0,
        Frequency = 1,
        ScaledPulse = 2,
        PulseTotalizer = 2,
        DirectionStatus = 3,
        Alarm = 4,
        UnscaledPulse = 5);

    class Channel {
    public:
        Channel() = default;
        // The parameter's sub-key entries from its start; unknown sub-keys are skipped.
        explicit Channel(const PelagonData::ParameterPtr& parameter);

        std::optional<uint8_t> ChannelId;
        std::optional<uint8_t> OutputFunctionalType;
        // Seconds.
        std::optional<float> PulseWidthOnTime;
        std::optional<float> PulseWidthOffTime;
        // Volume per pulse.
        std::optional<float> PulseWeight;
        std::optional<float> FullScaleFrequency;
        std::optional<uint64_t> NumberOfPulsesTransmitted;
        std::optional<uint64_t> NumberOfPulsesRemaining;
        std::optional<double> PulseTotalizer;
        std::optional<float> KValue;
        std::optional<float> Offset;
        std::optional<uint8_t> ConstantTest;

        // Disabled when no type was read.
        FunctionalTypes FunctionalType() const;
        // Milliseconds.
        std::optional<float> PulseWidth() const;
        // Pulses per unit of volume: the inverse of the weight; none for a weight of 0.
        std::optional<float> NumberOfPulses() const;
        // None or 0 clears the weight.
        void SetNumberOfPulses(std::optional<float> value);

        static constexpr float PulseWidthMin() { return 25.0f; }
        static float NumberOfPulsesMin();
        static constexpr float NumberOfPulsesOpenMin() { return 0.0f; }

        // value in milliseconds. The off-time completes the pulse period at the
        // size's capacity flow; an off-time above 1.975 s becomes the on-time,
        // and a period shorter than the on-time leaves no off-time (0).
        void SetPulseWidth(float value, float numberOfPulses, MeterSize size, VolumeUnit unit);

        // The table's defaults; none for a pair the table lacks.
        static std::optional<float> PulseWidthDefault(MeterSize size, VolumeUnit unit);
        static std::optional<float> NumberOfPulsesDefault(MeterSize size, VolumeUnit unit);
        // 20 pulses a second at the size's capacity flow; half that pulse period
        // (at most 100 ms) for the given weight. Both fail with
        // InvalidOperationException when the size has no capacity in the unit.
        static std::optional<float> NumberOfPulsesMax(MeterSize size, VolumeUnit unit);
        static std::optional<float> PulseWidthMax(MeterSize size, VolumeUnit unit, double pulseWeight);
    };
    using ChannelPtr = std::shared_ptr<Channel>;

    struct PulseValuesEntry {
        PulseValuesEntry(MeterSize size, VolumeUnit unit, double pulseWeight, double onTime, double offTime,
                         double unscaledPulseWeight)
            : Size(size),
              Unit(unit),
              PulseWeight(static_cast<float>(pulseWeight)),
              OnTime(static_cast<float>(onTime)),
              OffTime(static_cast<float>(offTime)),
              UnscaledPulseWeight(static_cast<float>(unscaledPulseWeight)) {}

        MeterSize Size;
        VolumeUnit Unit;
        float PulseWeight;
        // Seconds.
        float OnTime;
        float OffTime;
        float UnscaledPulseWeight;

        float NumberOfPulses() const { return 1.0f / PulseWeight; }
        float PulseWidth() const { return OnTime * 1000.0f; }
    };

    class PulseValuesDictionary {
    public:
        // ArgumentException for a pair already present.
        void Add(const PulseValuesEntry& entry);
        // Null for a pair without an entry.
        const PulseValuesEntry* Get(MeterSize size, VolumeUnit unit) const;

        // In the order added.
        std::vector<PulseValuesEntry>::const_iterator begin() const { return entries_.begin(); }
        std::vector<PulseValuesEntry>::const_iterator end() const { return entries_.end(); }
        std::size_t size() const { return entries_.size(); }

    private:
        std::vector<PulseValuesEntry> entries_;
        std::map<std::pair<MeterSize, VolumeUnit>, std::size_t> index_;
    };

    static constexpr const PelagonExtendedKey& Key = PelagonExtendedKey::PulseOutputConfiguration;
    static const PulseValuesDictionary& PulseValues();

    PulseOutputConfigurationModel() : PelagonData(Key) {}
    // The packet's first entry of the key only.
    explicit PulseOutputConfigurationModel(const PacketPtr& packet) : PelagonData(Key) { ConstructFrom(packet); }
    explicit PulseOutputConfigurationModel(const ParameterPtr& parameter) : PelagonData(Key) {
        ConstructFrom(parameter);
    }

    // In the order added.
    std::vector<ChannelPtr> Channels;
    // The first scaled (unscaled) pulse channel; null without one.
    ChannelPtr ScaledChannel() const;
    ChannelPtr UnscaledChannel() const;

    // A null channel or parameter is ignored.
    PulseOutputConfigurationModel& AddChannel(ChannelPtr channel);
    PulseOutputConfigurationModel& AddChannel(const ParameterPtr& parameter) override;

    // One channel per entry of the key, in packet order.
    void Process(const PacketPtr& packet) override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon::Data
