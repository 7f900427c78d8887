#pragma once
// The meter type and nominal size a meter reports under MeterAttributes (0x3C).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/model/IdentityModels.hpp"
#include "platform/model/Units.hpp"

namespace Varnok::Pelagon::Model {

class MeterAttributesModel : public PelagonData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::MeterAttributes;
    PELAGON_MODEL_CONSTRUCTORS(MeterAttributesModel)

    std::optional<uint16_t> Type;
    std::optional<uint16_t> NominalSize;

    MeterSize NominalSizeEnum() const;
    std::string NominalSizeName() const;
    std::string TypeName() const;

    // The programming model's meter-type names; until it installs them every code is "Unknown".
    using MeterTypeLookup = std::function<std::string(uint16_t)>;
    static void SetKnownMeterTypes(MeterTypeLookup lookup);

    // Every MeterAttributes entry of the packet in order.
    void Process(const PacketPtr& packet) override { ProcessEveryParameter(packet); }
    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

}  // namespace Varnok::Pelagon::Model
