#pragma once
// What a cellular endpoint's modem reports of itself and its network: the
// AT replies to the operator, cell-monitor, model, maker and SIM queries, the
// signal strength, and the access point name (APN) it uses.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/records/DeviceParameter.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/model/PelagonData.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "programming/IProgrammableItem.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon::Data {

using Varnok::Pelagon::PelagonExtendedKey;
using Varnok::Pelagon::Model::PelagonData;
using AtFields = std::vector<std::string>;
using AtCommandMap = std::map<std::string, AtFields>;
using ModemParameterPtr = std::shared_ptr<Varnok::Ostrel::Model::SingleDeviceParameter>;

// A modem reply value: a 32-bit cache time, then the reply text up to its NUL.
#define OSTREL_MODEM_REPLY_MODEL(M, KEY, TEXT)                                                 \
public:                                                                                        \
    static constexpr const PelagonExtendedKey& Key = PelagonExtendedKey::KEY;                  \
    M() : PelagonData(Key) {}                                                                  \
    explicit M(const PacketPtr& packet) : PelagonData(Key) { ConstructFrom(packet); }          \
    explicit M(const ParameterPtr& parameter) : PelagonData(Key) { ConstructFrom(parameter); } \
    std::optional<int32_t> CacheTime;                                                          \
    std::optional<std::string> TEXT;                                                           \
    void VisitProperties(const Varnok::Pelagon::Model::PropertyVisitor& visit) const override; \
                                                                                               \
protected:                                                                                     \
    void ProcessParameter(const ParameterPtr& parameter) override;                             \
                                                                                               \
public:

class ModemOperatorSelection : public PelagonData {
    OSTREL_MODEM_REPLY_MODEL(ModemOperatorSelection, ModemOperatorSelection, ModemValue)

    static constexpr std::array<std::string_view, 3> GsmValues{"0", "2", "3"};
    static constexpr std::array<std::string_view, 3> ThreeGValues{"4", "5", "6"};

    // Each derived from ModemValue when read; an ill-formed reply is the parser's FormatException.
    AtCommandMap AtCommands() const;
    std::optional<AtFields> Cops() const;
    std::optional<std::string> Carrier() const;
    std::optional<std::string> Generation() const;
    bool GenerationIsLte() const;
    bool GenerationIs3G() const;
    bool GenerationIsGsm() const;
};

class ModemCellNetworkMonitor : public PelagonData {
    OSTREL_MODEM_REPLY_MODEL(ModemCellNetworkMonitor, ModemCellNetworkMonitor, ModemValue)

    AtCommandMap AtCommands() const;
    std::optional<AtFields> Rfsts() const;
    std::optional<AtFields> Rsrp() const;
    // A field that is no number is a FormatException.
    std::optional<float> RfstsRssi() const;
    std::optional<std::string> RfstsCarrier() const;
    std::optional<float> RsrpFloat() const;
};

class ModemModelModel : public PelagonData {
    OSTREL_MODEM_REPLY_MODEL(ModemModelModel, ModemModel, ModelName)

    struct ParameterFactory {
        const ModemModelModel* Model = nullptr;
        // None for an empty or absent model name.
        ModemParameterPtr ModelName() const;
    };
    ParameterFactory Parameters() const { return ParameterFactory{this}; }
};

class ModemManufacturerModel : public PelagonData {
    OSTREL_MODEM_REPLY_MODEL(ModemManufacturerModel, ModemManufacturer, ManufacturerName)

    struct ParameterFactory {
        const ModemManufacturerModel* Model = nullptr;
        // None for an empty or absent maker.
        ModemParameterPtr ManufacturerName() const;
    };
    ParameterFactory Parameters() const { return ParameterFactory{this}; }
};

class ModemSimIccid : public PelagonData {
    OSTREL_MODEM_REPLY_MODEL(ModemSimIccid, ModemSIMICCID, SimIccid)

    struct ParameterFactory {
        const ModemSimIccid* Model = nullptr;
        // None when the trimmed number is empty.
        ModemParameterPtr SimIccid() const;
    };
    ParameterFactory Parameters() const { return ParameterFactory{this}; }
};

#undef OSTREL_MODEM_REPLY_MODEL

class NetworkSignalStrengthModel : public PelagonData {
public:
    static constexpr const PelagonExtendedKey& Key = PelagonExtendedKey::NetworkSignalStrength;
    NetworkSignalStrengthModel() : PelagonData(Key) {}
    explicit NetworkSignalStrengthModel(const PacketPtr& packet) : PelagonData(Key) { ConstructFrom(packet); }
    explicit NetworkSignalStrengthModel(const ParameterPtr& parameter) : PelagonData(Key) { ConstructFrom(parameter); }

    std::optional<int32_t> CacheTime;
    // dBm.
    std::optional<int16_t> SignalStrength;

    void VisitProperties(const Varnok::Pelagon::Model::PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

class ModemAccessPointName : public PelagonData, public IProgrammableItem {
public:
    static constexpr const PelagonExtendedKey& Key = PelagonExtendedKey::ModemAccessPointName;
    ModemAccessPointName() : PelagonData(Key) {}
    explicit ModemAccessPointName(const PacketPtr& packet) : PelagonData(Key) { ConstructFrom(packet); }
    explicit ModemAccessPointName(const ParameterPtr& parameter) : PelagonData(Key) { ConstructFrom(parameter); }

    // An APN was decoded or set.
    bool ApnHasValue = false;
    // The APN as read from the device.
    std::string ApnRaw;
    std::shared_ptr<Varnok::Pelagon::Model::HardwareVersionModel> HardwareVersion;
    std::shared_ptr<Varnok::Pelagon::Model::HardwareVersionStringModel> HardwareVersionString;
    // The regions the programming screen offers, in order; while programming,
    // ApnRaw holds the one chosen (the empty text for automatic selection).
    std::vector<std::pair<std::string, std::string>> ApnRegionValues{
        {"Automatic", "Automatic"}, {"US", "US"}, {"Canada", "Canada"}};

    // "Automatic" for an empty APN; none without one.
    std::optional<std::string> Apn() const;
    // "Automatic", "US", "Canada" or "Unknown"; none without an APN.
    std::optional<std::string> ApnRegion() const;
    ModemParameterPtr ApnParameter() const;
    ModemParameterPtr ApnRegionParameter() const;

    // The region entry of the programming screen, for a modem whose hardware
    // offers one; an LTE modem is not offered automatic selection.
    Items Parameters() const override;
    // The item's "Value"."Value" as the region.
    bool Parse(const nlohmann::ordered_json& element) override;
    // Adds nothing: the APN is read with the endpoint's other keys.
    bool AppendToRead(Varnok::Pelagon::PelagonPacketBuilder& builder, IProgrammableItem::Options options) override;
    // The APN of the chosen region for the device's hardware and meter mode
    // (the first of each among existingData). A US region on hardware without
    // a version is an ArgumentNullException.
    bool AppendToProgram(Varnok::Pelagon::PelagonPacketBuilder& builder, const ExistingData& existingData,
                         IProgrammableItem::Options options = {}) override;

    // The packet's APN and, with it, its hardware versions.
    void Process(const PacketPtr& packet) override;
    void VisitProperties(const Varnok::Pelagon::Model::PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon::Data
