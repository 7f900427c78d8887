#pragma once
// Alarm thresholds: a u16 unit code and a 32-bit float value. The pressure
// thresholds (LowPressureAlarmLimit 0xA4, HighPressureAlarmLimit 0xA5) are
// always programmed in bar, whatever unit they were entered in.
#include <cstdint>
#include <optional>

#include "platform/model/PelagonData.hpp"
#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Pelagon::Model {

class ThresholdModel : public PelagonData {
public:
    std::optional<uint16_t> Unit;
    std::optional<double> Value;

    bool IsValid() const override { return Unit.has_value() && Value.has_value(); }
    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    explicit ThresholdModel(const PelagonCoreKey& key) : PelagonData(key) {}
    ThresholdModel(const PelagonCoreKey& key, std::optional<uint16_t> unit, std::optional<float> value)
        : PelagonData(key), Unit(unit), Value(value) {}
    ThresholdModel(const PelagonCoreKey& key, const PacketPtr& packet) : PelagonData(key) { ConstructFrom(packet); }
    ThresholdModel(const PelagonCoreKey& key, const ParameterPtr& parameter) : PelagonData(key) {
        ConstructFrom(parameter);
    }

    // An empty value leaves Unit and Value as they were.
    void ProcessParameter(const ParameterPtr& parameter) override;
};

class PressureThresholdModel : public ThresholdModel {
public:
    // Nothing while not valid; else the key with unit 0 (bar) and the value converted to bar.
    bool AppendProgramBuilder(PelagonPacketBuilder& builder, Options options = {}) override;

protected:
    using ThresholdModel::ThresholdModel;
};

#define PELAGON_THRESHOLD_CONSTRUCTORS(M)                                                                     \
    M() : PressureThresholdModel(Key) {}                                                                      \
    M(std::optional<uint16_t> unit, std::optional<float> value) : PressureThresholdModel(Key, unit, value) {} \
    explicit M(const ParameterPtr& parameter) : PressureThresholdModel(Key, parameter) {}

class PressureThresholdLowModel : public PressureThresholdModel {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::LowPressureAlarmLimit;
    PELAGON_THRESHOLD_CONSTRUCTORS(PressureThresholdLowModel)
};

class PressureThresholdHighModel : public PressureThresholdModel {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::HighPressureAlarmLimit;
    PELAGON_THRESHOLD_CONSTRUCTORS(PressureThresholdHighModel)
};

#undef PELAGON_THRESHOLD_CONSTRUCTORS

}  // namespace Varnok::Pelagon::Model
