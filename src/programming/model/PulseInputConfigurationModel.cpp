/*
 * Decodes a device's pulse-input parameter into optional fields and turns an edited reading or
 * dial count into a program entry. Split entries and whole parameters both go through the one
 * table in Decoders(), and Process also takes the meter mode from the same packet. That mode gates
 * the programming side: Parameters() and AppendToProgram have nothing to offer unless it is IsQxn.
 * When programming, this object holds the wanted values, while the pulse input found in the
 * existing data holds what the device has. The general parse, read and build entry points refuse
 * with an exception.
 */
#include "programming/model/PulseInputConfigurationModel.hpp"

#include "core/Exceptions.hpp"
#include "core/collections/OfType.hpp"
#include "programming/view/ProgrammableParameters.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon::Data {

using Varnok::Pelagon::PelagonPacketBuilder;
using Varnok::Pelagon::PelagonSubKeyValueBuilder;
using Varnok::Pelagon::Model::PropertyVisitor;
using Varnok::Pelagon::Model::PulseInputConfigurationSubKey;
using Varnok::Pelagon::Model::SubKeyDecoders;
using Varnok::Pelagon::Model::ToProperty;

// The table is built on the first call and shared by all instances. It holds member pointers, not
// values, so one table can fill whichever model is passed to it.
const SubKeyDecoders<PulseInputConfigurationModel>& PulseInputConfigurationModel::Decoders() {
    using M = PulseInputConfigurationModel;
    using S = PulseInputConfigurationSubKey;
    // The reserved sub-key has no decoder, so it is skipped like any unknown one.
    static const auto table = [] {
        SubKeyDecoders<M> t(Key);
        t.Field(S::ChannelID, &M::ChannelID)
            .Field(S::MeterReading, &M::MeterReading)
            .Field(S::DialCount, &M::DialCount)
            .Field(S::MinimumWidth, &M::MinimumWidth)
            .Field(S::MaximumWidth, &M::MaximumWidth)
            .Field(S::LastWidthCaptured, &M::LastWidthCaptured)
            .Field(S::CutCableTamperDetect, &M::CutCableTamperDetect);
        return t;
    }();
    return table;
}

PulseInputConfigurationModel::PulseInputConfigurationModel(const Varnok::Pelagon::PelagonParameterList& entries)
    : PelagonData(Key) {
    Decoders().Decode(entries, *this);
    SetIsValid(true);
}

void PulseInputConfigurationModel::ProcessParameter(const ParameterPtr& parameter) {
    // A null parameter returns before SetIsValid, so a missing key does not mark the model valid.
    if (!parameter) return;
    Decoders().Map(parameter.get(), *this);
    SetIsValid(true);
    PelagonData::ProcessParameter(parameter);
}

void PulseInputConfigurationModel::Process(const PacketPtr& packet) {
    if (!packet) return;
    // The lookup result goes on unchecked because ProcessParameter accepts null. A packet without
    // a meter mode leaves meterMode_ as it was.
    ProcessParameter(FindParameter(packet.get(), Key.Value()));
    if (const auto mode = FindParameter(packet.get(), MeterModeModel::Key.Value()))
        meterMode_ = std::make_shared<MeterModeModel>(mode);
}

IProgrammableItem::Items PulseInputConfigurationModel::Parameters() const {
    Items items;
    if (!meterMode_ || !meterMode_->IsQxn()) return items;
    items.push_back(Varnok::Ostrel::Domain::View::ProgrammableParameters::EndpointCurrentReading(MeterReading));
    items.push_back(Varnok::Ostrel::Domain::View::ProgrammableParameters::EndpointDialCount(DialCount));
    return items;
}

bool PulseInputConfigurationModel::AppendToProgram(PelagonPacketBuilder& builder, const ExistingData& existingData,
                                                   IProgrammableItem::Options) {
    // The device's mode replaces the stored one before any check, even with null. A call that
    // returns false has therefore still changed what Parameters() offers afterwards.
    meterMode_ = Varnok::Collections::FirstOfType<MeterModeModel>(existingData);
    const auto inputs = Varnok::Collections::AllOfType<PulseInputConfigurationModel>(existingData);
    if (!meterMode_ || !meterMode_->IsQxn()) return false;
    // Checked after the mode, so two pulse inputs outside the register-pulse mode give false and
    // no exception.
    if (inputs.size() > 1) throw InvalidOperationException("doesn't support multiple channels");
    if (inputs.empty()) return false;

    const auto& device = *inputs.front();
    // The channel comes from the device and the reading from this object; the entry needs both.
    if (!device.ChannelID || !MeterReading) return false;
    const uint8_t channel = *device.ChannelID;
    // A value the device did not report counts as unchanged, as there is nothing to compare with.
    // Device 1200 and wanted 1250 is a change; device absent and wanted 1250 is not.
    const bool readingChanged = device.MeterReading && *device.MeterReading != *MeterReading;
    const bool dialsChanged = device.DialCount && DialCount && *device.DialCount != *DialCount;
    // True with nothing added: the device already holds the wanted values.
    if (!readingChanged && !dialsChanged) return true;

    const uint32_t reading = *MeterReading;
    // The reading goes out even when only the dials differ. Device 500 with 6 dials and wanted 500
    // with 5 sends the channel, 500 and 5; with equal dials the count is left out.
    const std::optional<uint8_t> dials = dialsChanged ? DialCount : std::nullopt;
    // The values are captured by copy, so the callback refers to neither this model nor the
    // device's, whenever the builder runs it.
    builder.Parameters.AddSubKey(Key.Value(), [channel, reading, dials](PelagonSubKeyValueBuilder& entry) {
        entry.Add(PulseInputConfigurationSubKey::ChannelID, channel);
        entry.Add(PulseInputConfigurationSubKey::MeterReading, reading);
        if (dials) entry.Add(PulseInputConfigurationSubKey::DialCount, *dials);
    });
    return true;
}

bool PulseInputConfigurationModel::Parse(const nlohmann::ordered_json&) {
    throw NotSupportedException("The pulse input is programmed through its program entry only.");
}

bool PulseInputConfigurationModel::AppendToRead(PelagonPacketBuilder&, IProgrammableItem::Options) {
    throw NotSupportedException("The pulse input is read through its key model.");
}

bool PulseInputConfigurationModel::AppendProgramBuilder(PelagonPacketBuilder&, PelagonData::Options) {
    throw NotSupportedException("The pulse input is programmed through its program entry only.");
}

bool PulseInputConfigurationModel::AppendPreprogramReadBuilder(PelagonPacketBuilder&, PelagonData::Options) {
    throw NotSupportedException("The pulse input is programmed through its program entry only.");
}

void PulseInputConfigurationModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("ChannelID", ToProperty(ChannelID));
    visit("MeterReading", ToProperty(MeterReading));
    visit("DialCount", ToProperty(DialCount));
    visit("MinimumWidth", ToProperty(MinimumWidth));
    visit("MaximumWidth", ToProperty(MaximumWidth));
    visit("LastWidthCaptured", ToProperty(LastWidthCaptured));
    visit("CutCableTamperDetect", ToProperty(CutCableTamperDetect));
}

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon::Data
