#pragma once
// The meter's functional-type word (QuorinFunctionalType 0x0F01): which outputs
// and sensors it has. The low byte codes the output arrangement, bits 14 and 15
// the analog output and the pressure sensor.
#include <cstdint>

#include "platform/model/IdentityModels.hpp"

namespace Varnok::Pelagon::Model {

class QuorinFunctionalTypeModel : public PelagonData {
public:
    static constexpr const PelagonExtendedKey& Key = PelagonExtendedKey::QuorinFunctionalType;

    QuorinFunctionalTypeModel() : PelagonData(Key) {}
    explicit QuorinFunctionalTypeModel(const PacketPtr& packet) : PelagonData(Key) {
        ConstructFrom(packet);
        Process(packet);
    }
    explicit QuorinFunctionalTypeModel(const ParameterPtr& parameter) : PelagonData(Key) { ConstructFrom(parameter); }
    explicit QuorinFunctionalTypeModel(uint16_t raw) : PelagonData(Key), rawValue_(raw) {}

    int32_t LowerValue() const { return rawValue_ & 0xFF; }
    bool HasAnalogOutput() const { return (rawValue_ & 0x4000) != 0; }
    bool HasPressureSensor() const { return (rawValue_ & 0x8000) != 0; }
    bool HasScaledUnscaledOutput() const;
    bool HasEncoderOutput() const;
    bool EncoderChannel0() const;
    bool EncoderChannel1() const;

    // Every functional-type entry of the packet in order: the last one holds.
    void Process(const PacketPtr& packet) override { ProcessEveryParameter(packet); }
    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    // Decodes whatever key the parameter has, and does not record it.
    void ProcessParameter(const ParameterPtr& parameter) override;

private:
    uint16_t rawValue_ = 0;
};

}  // namespace Varnok::Pelagon::Model
