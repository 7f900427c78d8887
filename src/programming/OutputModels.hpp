#pragma once
// The electronic meter's outputs and temperature alarm limits: the full-scale
// flow of its 4-20 mA output, and the limits above and below which it raises
// its temperature alarm.
#include <array>
#include <cstdint>
#include <optional>

#include "core/EnumAttributes.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/model/QuorinFunctionalTypeModel.hpp"
#include "platform/model/Units.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon::Data {

using Varnok::Pelagon::PelagonCoreKey;
using Varnok::Pelagon::PelagonExtendedKey;
using Varnok::Pelagon::Model::MeterSize;
using Varnok::Pelagon::Model::PelagonData;
using Varnok::Pelagon::Model::QuorinFunctionalTypeModel;
using Varnok::Pelagon::Model::VolumeUnit;

namespace Units {

// clang-format off
VARNOK_DESCRIBED_ENUM(TemperatureUnits, std::uint16_t,
    (Celsius, 0, "Celsius"),
    (Fahrenheit, 1, "Fahrenheit"),
    (Kelvin, 2, "Kelvin"),
    (Unknown, 255, "Unknown"));
// clang-format on

constexpr auto VarnokEnumAbbreviations(::Varnok::EnumTag<TemperatureUnits>) {
    using Entry = ::Varnok::Ostrel::Domain::Attributes::TextEntry<TemperatureUnits>;
    return std::array<Entry, 4>{{
        {TemperatureUnits::Celsius, "\u00B0C"},
        {TemperatureUnits::Fahrenheit, "\u00B0F"},
        {TemperatureUnits::Kelvin, "\u00B0K"},
        {TemperatureUnits::Unknown, "?"},
    }};
}

}  // namespace Units

class AnalogOutputScalingMaximumMeasurementModel : public PelagonData {
public:
    static constexpr const PelagonExtendedKey& Key = PelagonExtendedKey::AnalogOutputScalingMaximumMeasurement;
    PELAGON_MODEL_CONSTRUCTORS(AnalogOutputScalingMaximumMeasurementModel)

    std::optional<uint16_t> ChannelId;
    // Cubic metres per second.
    std::optional<float> OutputScalingMaximumMeasurement;

    // The full-scale flow per minute in `unit`.
    std::optional<float> MaximumMeasurement(VolumeUnit unit) const;
    // Stores a per-minute value given in `unit`; the channel is left alone.
    void SetMaximumMeasurement(float value, VolumeUnit unit);

    // The range (30 % to 120 % of the size's capacity) and the default (its
    // nominal flow) offered for a meter size, per minute in `unit`.
    static std::optional<float> MaximumMeasurementMin(MeterSize size, VolumeUnit unit);
    static std::optional<float> MaximumMeasurementMax(MeterSize size, VolumeUnit unit);
    static std::optional<float> MaximumMeasurementDefault(MeterSize size, VolumeUnit unit);

    // The first entry of the key; later ones are ignored.
    void Process(const PacketPtr& packet) override { ProcessFirstParameter(packet); }
    void VisitProperties(const Varnok::Pelagon::Model::PropertyVisitor& visit) const override;

protected:
    // Decodes whatever key the parameter has.
    void ProcessParameter(const ParameterPtr& parameter) override;
};

// The twins' shared decode: a unit, then the limit, from an entry of their own key.
class TemperatureAlarmLimitModel : public PelagonData {
public:
    std::optional<uint16_t> Unit;

    Units::TemperatureUnits UnitEnum() const;

    // Every entry of the key in order: the last one holds.
    void Process(const PacketPtr& packet) override { ProcessEveryParameter(packet); }

protected:
    using PelagonData::PelagonData;
    void ProcessParameter(const ParameterPtr& parameter) override;
    virtual std::optional<float>& Limit() = 0;
};

class HighTemperatureAlarmLimitModel : public TemperatureAlarmLimitModel {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::HighTemperatureAlarmLimit;
    HighTemperatureAlarmLimitModel() : TemperatureAlarmLimitModel(Key) {}
    explicit HighTemperatureAlarmLimitModel(const PacketPtr& packet) : TemperatureAlarmLimitModel(Key) {
        ConstructFrom(packet);
    }
    explicit HighTemperatureAlarmLimitModel(const ParameterPtr& parameter) : TemperatureAlarmLimitModel(Key) {
        ConstructFrom(parameter);
    }

    std::optional<float> HighTemperatureLimit;

    void VisitProperties(const Varnok::Pelagon::Model::PropertyVisitor& visit) const override;

protected:
    std::optional<float>& Limit() override { return HighTemperatureLimit; }
};

class LowTemperatureAlarmLimitModel : public TemperatureAlarmLimitModel {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::LowTemperatureAlarmLimit;
    LowTemperatureAlarmLimitModel() : TemperatureAlarmLimitModel(Key) {}
    explicit LowTemperatureAlarmLimitModel(const PacketPtr& packet) : TemperatureAlarmLimitModel(Key) {
        ConstructFrom(packet);
    }
    explicit LowTemperatureAlarmLimitModel(const ParameterPtr& parameter) : TemperatureAlarmLimitModel(Key) {
        ConstructFrom(parameter);
    }

    std::optional<float> LowTemperatureLimit;

    void VisitProperties(const Varnok::Pelagon::Model::PropertyVisitor& visit) const override;

protected:
    std::optional<float>& Limit() override { return LowTemperatureLimit; }
};

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon::Data
