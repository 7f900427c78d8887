#pragma once
// How an endpoint reads its meter (MeterMode 0x0200), with the hardware
// version that decides whether the programming screen offers it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/EnumAttributes.hpp"
#include "platform/model/IdentityModels.hpp"
#include "programming/IProgrammableItem.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon::Data {

using Varnok::Pelagon::PelagonExtendedKey;
using Varnok::Pelagon::Model::HardwareVersionModel;
using Varnok::Pelagon::Model::PelagonData;

// clang-format off
VARNOK_DESCRIBED_ENUM(MeterModes, std::uint8_t,
    (Encoder3Wire, 0, "Encoder 3-Wire"),
    (PulseQxn, 1, "Pulse/QXN Mode"),
    (ReedSwitch, 2, "Reed Switch"));
// clang-format on

class MeterModeModel : public PelagonData, public IProgrammableItem {
public:
    using Modes = MeterModes;
    static constexpr const PelagonExtendedKey& Key = PelagonExtendedKey::MeterMode;

    MeterModeModel() : PelagonData(Key) {}
    explicit MeterModeModel(const ParameterPtr& parameter) : PelagonData(Key) { ConstructFrom(parameter); }
    explicit MeterModeModel(const PacketPtr& packet) : PelagonData(Key) {
        ConstructFrom(packet);
        Process(packet);
    }
    explicit MeterModeModel(uint8_t mode) : PelagonData(Key), Mode(mode) {}

    std::optional<uint8_t> Mode;
    std::shared_ptr<HardwareVersionModel> HardwareVersion;

    bool IsQxn() const { return Mode == uint8_t{1}; }
    // None without a mode; "Unknown" for a mode that is no member.
    std::optional<std::string> EndpointType() const;
    // Whether the hardware is one the programming screen offers the mode for.
    bool IsProgrammableHardware() const;

    // The meter-mode entry, for the hardware that offers it; the reed-switch
    // mode is shown but not offered.
    Items Parameters() const override;
    // Not used: the endpoint programmer reads the item itself (NotSupportedException).
    bool Parse(const nlohmann::ordered_json& element) override;
    bool AppendToRead(Varnok::Pelagon::PelagonPacketBuilder& builder, IProgrammableItem::Options options) override;
    // The mode as one byte, when both this model and the device's current
    // model (the first MeterModeModel of existingData) have one.
    bool AppendToProgram(Varnok::Pelagon::PelagonPacketBuilder& builder, const ExistingData& existingData,
                         IProgrammableItem::Options options = {}) override;
    using PelagonData::AppendReadBuilder;

    // The packet's meter mode and hardware version.
    void Process(const PacketPtr& packet) override;
    void VisitProperties(const Varnok::Pelagon::Model::PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon::Data
