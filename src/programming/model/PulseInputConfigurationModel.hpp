#pragma once
// The pulse input of an endpoint that counts a register's pulses
// (PulseInputConfiguration 0x0044): its channel, its own copy of the meter
// reading, the dial count, the pulse widths and the cut-cable tamper flag.
// On the programming screen it offers the reading and the dial count, and it
// writes them back when the technician changed either.
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/model/PelagonLocalKey.hpp"
#include "platform/model/SubKeyDecoders.hpp"
#include "programming/IProgrammableItem.hpp"
#include "programming/MeterModeModel.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon::Data {

class PulseInputConfigurationModel : public PelagonData, public IProgrammableItem {
public:
    static constexpr const Varnok::Pelagon::Model::PelagonLocalKey& Key =
        Varnok::Pelagon::Model::PelagonLocalKey::PulseInputConfiguration;

    PulseInputConfigurationModel() : PelagonData(Key) {}
    explicit PulseInputConfigurationModel(const PacketPtr& packet) : PelagonData(Key) { ConstructFrom(packet); }
    explicit PulseInputConfigurationModel(const ParameterPtr& parameter) : PelagonData(Key) {
        ConstructFrom(parameter);
    }
    // Already split sub-key entries.
    explicit PulseInputConfigurationModel(const Varnok::Pelagon::PelagonParameterList& entries);

    std::optional<std::uint8_t> ChannelID;
    std::optional<std::uint32_t> MeterReading;
    std::optional<std::uint8_t> DialCount;
    std::optional<std::uint16_t> MinimumWidth;
    std::optional<std::uint16_t> MaximumWidth;
    std::optional<std::uint32_t> LastWidthCaptured;
    std::optional<std::uint8_t> CutCableTamperDetect;

    // The device's meter mode, from the packet read or the data programmed over.
    const std::shared_ptr<MeterModeModel>& MeterMode() const { return meterMode_; }

    static const Varnok::Pelagon::Model::SubKeyDecoders<PulseInputConfigurationModel>& Decoders();

    // The packet's pulse input, then its meter mode.
    void Process(const PacketPtr& packet) override;

    // Only in the register-pulse mode: the reading, then the dial count, each
    // an empty slot when absent.
    Items Parameters() const override;
    // The reading, and the dial count when it changed, under the device's
    // channel; false when the device is not in the register-pulse mode or
    // lacks what the entry needs. existingData with two pulse inputs is an
    // InvalidOperationException.
    bool AppendToProgram(Varnok::Pelagon::PelagonPacketBuilder& builder, const ExistingData& existingData,
                         IProgrammableItem::Options options = {}) override;
    // The item is programmed through AppendToProgram only: NotSupportedException.
    bool Parse(const nlohmann::ordered_json& element) override;
    bool AppendToRead(Varnok::Pelagon::PelagonPacketBuilder& builder, IProgrammableItem::Options options) override;
    bool AppendProgramBuilder(Varnok::Pelagon::PelagonPacketBuilder& builder,
                              PelagonData::Options options = {}) override;
    bool AppendPreprogramReadBuilder(Varnok::Pelagon::PelagonPacketBuilder& builder,
                                     PelagonData::Options options = {}) override;
    using PelagonData::AppendReadBuilder;

    void VisitProperties(const Varnok::Pelagon::Model::PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;

private:
    std::shared_ptr<MeterModeModel> meterMode_;
};

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon::Data
