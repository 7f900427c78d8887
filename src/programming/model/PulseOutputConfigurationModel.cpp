/*
 * Decodes pulse-output parameters into channels and works out the defaults, limits and off-time
 * for editing them. Each parameter passed to ProcessParameter becomes one Channel, and
 * ScaledChannel and UnscaledChannel then pick from the list by functional type. Defaults come from
 * the fixed PulseValues table, whereas limits and the off-time come from the capacity flow in
 * Lookups::SMOC, so a size and unit may have one and lack the other. A channel stores the volume
 * per pulse; the number of pulses per unit is its inverse and is computed on demand.
 */
#include "programming/model/PulseOutputConfigurationModel.hpp"

#include <algorithm>
#include <limits>

#include "core/Exceptions.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "programming/Lookups.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon::Data {

using Varnok::Pelagon::PulseOutputConfigurationSubKey;
using Channel = PulseOutputConfigurationModel::Channel;

namespace {

// The two limits differ in unit: the off-time is in seconds, the pulse width in milliseconds.
constexpr float MaxOffTime = 1.975f;
constexpr float MaxPulseWidth = 100.0f;

// The size's capacity flow per minute in the unit, as the formulas take it.
std::optional<float> Smoc(MeterSize size, VolumeUnit unit) {
    const auto value = Lookups::SMOC()(size, unit);
    if (!value) return std::nullopt;
    return static_cast<float>(*value);
}

// For the limit formulas, which divide by the flow or by a rate made from it and have no result
// without one. SetPulseWidth uses Smoc instead, because it can go on without a flow.
float RequireSmoc(MeterSize size, VolumeUnit unit) {
    const auto smoc = Smoc(size, unit);
    if (!smoc) throw InvalidOperationException("Nullable object must have a value.");
    return *smoc;
}

}  // namespace

Channel::Channel(const PelagonData::ParameterPtr& parameter) {
    if (!parameter || !parameter->HasData()) return;
    // The parameter's stream and each entry's stream are rewound first, so an earlier read of
    // either does not shift the values decoded here.
    parameter->Data->SeekToBeginning();
    for (const auto& entry : parameter->ExtractSubKeys()) {
        if (!entry || !entry->HasData()) continue;
        auto& s = *entry->Data;
        s.SeekToBeginning();
        // Fields without an entry stay empty, which is how the getters tell a missing value from
        // 0. A sub-key that occurs twice keeps the later value.
        switch (entry->KeyValue) {
            case PulseOutputConfigurationSubKey::ChannelID.Value(): ChannelId = s.ReadByte(); break;
            case PulseOutputConfigurationSubKey::OutputFunctionalType.Value():
                OutputFunctionalType = s.ReadByte();
                break;
            case PulseOutputConfigurationSubKey::PulseWidthOnTime.Value(): PulseWidthOnTime = s.ReadSingle(); break;
            case PulseOutputConfigurationSubKey::PulseWidthOffTime.Value(): PulseWidthOffTime = s.ReadSingle(); break;
            case PulseOutputConfigurationSubKey::PulseWeight.Value(): PulseWeight = s.ReadSingle(); break;
            case PulseOutputConfigurationSubKey::FullScaleFrequency.Value(): FullScaleFrequency = s.ReadSingle(); break;
            case PulseOutputConfigurationSubKey::NumberOfPulsesTransmitted.Value():
                NumberOfPulsesTransmitted = s.ReadUInt64();
                break;
            case PulseOutputConfigurationSubKey::NumberOfPulsesRemaining.Value():
                NumberOfPulsesRemaining = s.ReadUInt64();
                break;
            case PulseOutputConfigurationSubKey::PulseTotalizer.Value(): PulseTotalizer = s.ReadDouble(); break;
            default: break;
        }
    }
}

PulseOutputConfigurationModel::FunctionalTypes Channel::FunctionalType() const {
    // A byte outside the named types is cast as it is, so such a channel is found neither as
    // scaled nor as unscaled.
    return static_cast<FunctionalTypes>(OutputFunctionalType.value_or(0));
}

std::optional<float> Channel::PulseWidth() const {
    if (!PulseWidthOnTime) return std::nullopt;
    // An on-time of 0.035 s gives 35 ms, give or take float rounding; the callers round it.
    return *PulseWidthOnTime * 1000.0f;
}

std::optional<float> Channel::NumberOfPulses() const {
    // A weight of 10 gives 0.1 pulses per unit. The zero test keeps an infinite count from
    // reaching the callers.
    if (!PulseWeight || *PulseWeight == 0.0f) return std::nullopt;
    return 1.0f / *PulseWeight;
}

void Channel::SetNumberOfPulses(std::optional<float> value) {
    // The inverse of NumberOfPulses(): 0.1 pulses per unit is stored as a weight of 10.
    if (value && *value != 0.0f)
        PulseWeight = 1.0f / *value;
    else
        PulseWeight.reset();
}

// The smallest positive float, so in effect any count above zero.
float Channel::NumberOfPulsesMin() { return std::numeric_limits<float>::denorm_min(); }

void Channel::SetPulseWidth(float value, float numberOfPulses, MeterSize size, VolumeUnit unit) {
    // The on-time is stored before the flow is looked up, so it is kept for a size without a
    // capacity flow; only the off-time is cleared then. PulseWeight is not touched: numberOfPulses
    // serves the off-time alone.
    PulseWidthOnTime = value / 1000.0f;
    const auto smoc = Smoc(size, unit);
    if (!smoc) {
        PulseWidthOffTime.reset();
        return;
    }
    // With a flow of 60 a minute and 1 pulse per unit there are 60 pulses a minute, a frequency of
    // 1 Hz and a period of 1 s. A width of 35 ms then leaves an off-time of 0.965 s.
    const float pulsesPerMinute = *smoc * numberOfPulses;
    const float frequency = pulsesPerMinute / 60.0f;
    const float period = 1.0f / frequency;
    float offTime = period - *PulseWidthOnTime;
    // With a flow of 20 and 1 pulse per unit the period is 3 s and 2.965 s would remain, so the
    // off-time becomes 0.035 s like the on-time. With a flow of 3000 the period is 0.02 s, shorter
    // than the on-time, and the off-time becomes 0. Zero pulses give an infinite period and so
    // take the first branch.
    if (offTime > MaxOffTime)
        offTime = *PulseWidthOnTime;
    else if (offTime < 0.0f)
        offTime = 0.0f;
    PulseWidthOffTime = offTime;
}

std::optional<float> Channel::PulseWidthDefault(MeterSize size, VolumeUnit unit) {
    const auto* entry = PulseValues().Get(size, unit);
    if (entry == nullptr) return std::nullopt;
    return entry->PulseWidth();
}

std::optional<float> Channel::NumberOfPulsesDefault(MeterSize size, VolumeUnit unit) {
    const auto* entry = PulseValues().Get(size, unit);
    if (entry == nullptr) return std::nullopt;
    return entry->NumberOfPulses();
}

std::optional<float> Channel::NumberOfPulsesMax(MeterSize size, VolumeUnit unit) {
    // Turns 20 pulses a second into pulses per unit of volume: a flow of 60 a minute allows 20 per
    // unit, a flow of 20 allows 60.
    return 20.0f / RequireSmoc(size, unit) * 60.0f;
}

std::optional<float> Channel::PulseWidthMax(MeterSize size, VolumeUnit unit, double pulseWeight) {
    // The weight is volume per pulse, so flow divided by weight is pulses a minute. A flow of 60
    // with weight 0.1 gives 10 pulses a second, a period of 100 ms and a limit of 50 ms. With
    // weight 1 half the period is 500 ms, and the limit is cut to 100 ms.
    const double rate = static_cast<double>(RequireSmoc(size, unit)) / pulseWeight / 60.0;
    return static_cast<float>(std::min(static_cast<double>(MaxPulseWidth), 0.5 / rate * 1000.0));
}

void PulseOutputConfigurationModel::PulseValuesDictionary::Add(const PulseValuesEntry& entry) {
    // The index stores the position the entry is about to take, so it has to be filled before the
    // push. A duplicate throws at this point with both containers unchanged.
    if (!index_.emplace(std::pair(entry.Size, entry.Unit), entries_.size()).second)
        throw ArgumentException("An item with the same key has already been added.");
    entries_.push_back(entry);
}

const PulseOutputConfigurationModel::PulseValuesEntry* PulseOutputConfigurationModel::PulseValuesDictionary::Get(
    MeterSize size, VolumeUnit unit) const {
    const auto it = index_.find(std::pair(size, unit));
    // The pointer refers into the vector, so a later Add may invalidate it. Pointers from
    // PulseValues() last, as that table is const once built.
    return it == index_.end() ? nullptr : &entries_[it->second];
}

const PulseOutputConfigurationModel::PulseValuesDictionary& PulseOutputConfigurationModel::PulseValues() {
    // Built once, on first use. A pair listed twice in the rows would make Add throw out of that
    // first call. A row with weight 0.1 and on-time 0.035 yields defaults of 10 pulses per unit
    // and 35 ms.
    static const PulseValuesDictionary table = [] {
        struct Row {
            int size;
            int unit;
            double pulseWeight, onTime, offTime, unscaledPulseWeight;
        };
        // clang-format off
        static constexpr Row rows[] = {
            {4, 4, 1, 0.035, 0.965, 0.02},
            {4, 3, 0.1, 0.035, 0.965, 0.002},
            {4, 2, 0.01, 0.035, 0.965, 0.00005},
            {4, 0, 10, 0.035, 0.965, 0.05},
            {4, 6, 1, 0.035, 0.965, 0.02},
            {5, 4, 1, 0.035, 0.965, 0.02},
            {5, 3, 0.1, 0.035, 0.965, 0.0025},
            {5, 2, 0.01, 0.035, 0.965, 0.0001},
            {5, 0, 10, 0.035, 0.965, 0.1},
            {5, 6, 1, 0.035, 0.965, 0.02},
            {6, 4, 1, 0.035, 0.965, 0.025},
            {6, 3, 0.1, 0.035, 0.689, 0.004},
            {6, 2, 0.01, 0.035, 0.965, 0.0001},
            {6, 0, 10, 0.035, 0.965, 0.1},
            {6, 6, 1, 0.035, 0.965, 0.025},
            {11, 4, 10, 0.035, 0.965, 0.25},
            {11, 3, 1, 0.035, 0.766, 0.05},
            {11, 2, 0.1, 0.035, 0.965, 0.001},
            {11, 0, 100, 0.035, 0.965, 1},
            {11, 6, 10, 0.035, 0.965, 0.25},
            {12, 4, 10, 0.035, 0.51, 0.5},
            {12, 3, 1, 0.035, 0.373, 0.1},
            {12, 2, 0.1, 0.035, 0.965, 0.002},
            {12, 0, 100, 0.035, 0.965, 2},
            {12, 6, 10, 0.035, 0.62, 0.5},
            {14, 4, 100, 0.035, 0.965, 1},
            {14, 3, 10, 0.035, 0.965, 0.1},
            {14, 2, 1, 0.035, 0.965, 0.005},
            {14, 0, 1000, 0.035, 0.965, 5},
            {14, 6, 100, 0.035, 0.965, 1},
            {15, 4, 100, 0.035, 0.965, 2},
            {15, 3, 10, 0.035, 0.965, 0.2},
            {15, 2, 1, 0.035, 0.965, 0.005},
            {15, 0, 1000, 0.035, 0.965, 5},
            {15, 6, 100, 0.035, 0.965, 2},
        };
        // clang-format on
        PulseValuesDictionary values;
        for (const auto& row : rows)
            values.Add(PulseValuesEntry(static_cast<MeterSize>(row.size), static_cast<VolumeUnit>(row.unit),
                                        row.pulseWeight, row.onTime, row.offTime, row.unscaledPulseWeight));
        return values;
    }();
    return table;
}

PulseOutputConfigurationModel::ChannelPtr PulseOutputConfigurationModel::ScaledChannel() const {
    // Channels is a public list that can be filled without AddChannel, so null elements are
    // skipped here and in UnscaledChannel.
    for (const auto& channel : Channels)
        if (channel && channel->FunctionalType() == FunctionalTypes::ScaledPulse) return channel;
    return nullptr;
}

PulseOutputConfigurationModel::ChannelPtr PulseOutputConfigurationModel::UnscaledChannel() const {
    for (const auto& channel : Channels)
        if (channel && channel->FunctionalType() == FunctionalTypes::UnscaledPulse) return channel;
    return nullptr;
}

PulseOutputConfigurationModel& PulseOutputConfigurationModel::AddChannel(ChannelPtr channel) {
    if (channel) Channels.push_back(std::move(channel));
    return *this;
}

PulseOutputConfigurationModel& PulseOutputConfigurationModel::AddChannel(const ParameterPtr& parameter) {
    if (!parameter) return *this;
    return AddChannel(std::make_shared<Channel>(parameter));
}

void PulseOutputConfigurationModel::Process(const PacketPtr& packet) { ProcessEveryParameter(packet); }

void PulseOutputConfigurationModel::ProcessParameter(const ParameterPtr& parameter) {
    if (!parameter) return;
    // The base handles the parameter first, then it is decoded into a new channel. Nothing is
    // cleared or matched by ChannelId, so handling the same parameter twice leaves two channels.
    PelagonData::ProcessParameter(parameter);
    AddChannel(parameter);
}

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon::Data
