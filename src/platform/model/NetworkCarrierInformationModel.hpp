#pragma once
// What a cellular device reports of the mobile network it is attached to
// (NetworkCarrierInformation 0x0130): carrier, technology, signal levels,
// channel, cell and coverage enhancement.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/io/StreamBase.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"

namespace Varnok::Pelagon::Model {

// clang-format off
#define PELAGON_MODEL_NETWORK_CARRIER_SUB_KEYS(X, C) \
    X(C, CacheTime, 0x00) \
    X(C, Name, 0x01) \
    X(C, Technology, 0x02) \
    X(C, RSSI, 0x03) \
    X(C, LTERSRP, 0x04) \
    X(C, LTERSRQ, 0x05) \
    X(C, ChannelNumber, 0x06) \
    X(C, PhysicalCellId, 0x07) \
    X(C, CeModeLevel, 0x08)
// clang-format on
// The model's own names of the sub-keys (with CacheTime; PLMN is ignored).
class NetworkCarrierInformationSubKey : public PelagonKey {
    PELAGON_KEY_CLASS(NetworkCarrierInformationSubKey, PELAGON_MODEL_NETWORK_CARRIER_SUB_KEYS)
};
PELAGON_KEY_MEMBERS(NetworkCarrierInformationSubKey, PELAGON_MODEL_NETWORK_CARRIER_SUB_KEYS)

class NetworkCarrierInformationModel : public PelagonData {
public:
    static constexpr const PelagonExtendedKey& Key = PelagonExtendedKey::NetworkCarrierInformation;

    NetworkCarrierInformationModel() : PelagonData(Key) {}
    // The stream is not read.
    explicit NetworkCarrierInformationModel(IO::StreamBase&) : PelagonData(Key) {}
    explicit NetworkCarrierInformationModel(const PacketPtr& packet) : PelagonData(Key) { ConstructFrom(packet); }
    explicit NetworkCarrierInformationModel(const ParameterPtr& parameter) : PelagonData(Key) {
        ConstructFrom(parameter);
    }
    // Sub-keys already split from the value; the model is then valid.
    explicit NetworkCarrierInformationModel(const PelagonParameterList& subKeys);

    std::optional<int32_t> CacheTime;
    std::optional<std::string> Name;
    std::optional<uint8_t> TechnologyRaw;
    std::optional<int16_t> Rssi;
    std::optional<int16_t> LteRsrp;
    std::optional<int16_t> LteRsrq;
    std::optional<uint16_t> ChannelNumber;
    std::optional<uint16_t> PhysicalCellId;
    std::optional<uint8_t> CeModeLevel;

    // "Unknown" when absent or not a known technology.
    std::string Technology() const;
    // "A" for levels 1 and 2, "B" for 3 and 4.
    std::optional<std::string> CeMode() const;
    // CeModeLevel minus 1 for levels 1 to 4.
    std::optional<int32_t> CeLevel() const;

    using Transformer = std::function<void(NetworkCarrierInformationModel&, IO::StreamBase&)>;
    // Sub-key number to its decoder; a number without one is skipped.
    static const std::map<uint16_t, Transformer>& transformers();

    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    // Decodes the value too when it arrives in a packet (see the report).
    void ProcessParameter(const ParameterPtr& parameter) override;

private:
    void Decode(const PelagonParameterList& subKeys);
};

}  // namespace Varnok::Pelagon::Model
