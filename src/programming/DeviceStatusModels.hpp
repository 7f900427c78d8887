#pragma once
// The read-only status models of a newer-platform endpoint: its status flags
// (also built from the front end's JSON when statuses are cleared), up time,
// temperature and battery, each with the displayed parameter it gives.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/EnumAttributes.hpp"
#include "domain/records/DeviceParameter.hpp"
#include "platform/model/IdentityModels.hpp"

namespace Varnok::Ostrel::Domain::Model::Pelagon::Data {

using Varnok::Pelagon::PelagonCoreKey;
using Varnok::Pelagon::Model::PelagonData;
using ParameterPtrOut = std::shared_ptr<Varnok::Ostrel::Model::SingleDeviceParameter>;

// clang-format off
VARNOK_DESCRIBED_ENUM(DeviceStatuses, std::int16_t,
    (None, 0, "None"),
    (Tamper, 1, "Tamper"),
    (CommunicationError, 2, "Meter/Encoder Communication Error"),
    (IrProgram, 4, "IR Program"),
    (PulseIndexProgram, 8, "Pulse Index Program"),
    (LowBattery, 16, "Low Battery"),
    (BatteryChargingException, 32, "Battery Charging Exception"),
    (RadioException, 64, "Radio Exception"),
    (KavloMeterTamper, 128, "Kavlo Plus Meter Tamper"),
    (ThreeWireError, 256, "3-Wire Transaction Error"));
// clang-format on

class DeviceStatusModel : public PelagonData {
public:
    using Statuses = DeviceStatuses;
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::DeviceStatus;
    PELAGON_MODEL_CONSTRUCTORS(DeviceStatusModel)
    explicit DeviceStatusModel(uint16_t status) : PelagonData(Key), StatusRaw(status) {}

    std::optional<uint16_t> StatusRaw;

    // The defined flags set in the word, lowest first; none without a word.
    std::optional<std::vector<Statuses>> StatusList() const;
    bool HasActiveStatuses() const;
    std::optional<std::vector<std::string>> StatusDescriptions() const;
    // The descriptions sorted and joined with ", "; none without a word.
    std::optional<std::string> StatusString() const;

    // The status word named by the front end's status items ("Data": [{"Name",
    // "Value": {"Value": bool}}]). With setStatus only the items whose value is
    // false count. Flags named by several items are combined, not added.
    static std::shared_ptr<DeviceStatusModel> GetDeviceStatusFromJson(const std::string& json, bool setStatus);

    void Process(const PacketPtr& packet) override { ProcessFirstParameter(packet); }
    void VisitProperties(const Varnok::Pelagon::Model::PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

class DeviceUptimeModel : public PelagonData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::DeviceUpTime;
    DeviceUptimeModel() : PelagonData(Key) {}
    // Keeps the packet's entry without decoding it.
    explicit DeviceUptimeModel(const PacketPtr& packet) : PelagonData(Key) { ConstructFrom(packet); }
    explicit DeviceUptimeModel(const ParameterPtr& parameter);

    // Seconds.
    std::optional<uint32_t> UpTime;

    // Total seconds, days, hours, minutes, seconds. Without an up time an
    // InvalidOperationException.
    using Formatter = std::function<std::string(int64_t, int64_t, int64_t, int64_t, int64_t)>;
    std::string Format(const Formatter& formatter) const;
    // Days:hh:mm:ss.
    std::string FormattedUpTime() const;

    struct ParameterFactory {
        const DeviceUptimeModel* Model = nullptr;
        ParameterPtrOut UpTime() const;
    };
    ParameterFactory Parameters() const { return ParameterFactory{this}; }

    void VisitProperties(const Varnok::Pelagon::Model::PropertyVisitor& visit) const override;
};

class DeviceTemperature : public PelagonData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::DeviceTemperature;
    DeviceTemperature() : PelagonData(Key) {}
    explicit DeviceTemperature(const PacketPtr& packet) : PelagonData(Key) { ConstructFrom(packet); }
    explicit DeviceTemperature(const ParameterPtr& parameter);

    // Tenths of a degree Celsius.
    std::optional<int16_t> RawTemperature;
    // Whole degrees: the tenths are cut toward zero.
    std::optional<double> TemperatureC() const;

    struct ParameterFactory {
        const DeviceTemperature* Model = nullptr;
        // None without a model or a temperature.
        ParameterPtrOut EndpointTemperature() const;
    };
    ParameterFactory Parameters() const { return ParameterFactory{this}; }

    void VisitProperties(const Varnok::Pelagon::Model::PropertyVisitor& visit) const override;
};

class PrimaryBatteryVoltageModel : public PelagonData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::PrimaryBatteryVoltage;
    PrimaryBatteryVoltageModel() : PelagonData(Key) {}
    explicit PrimaryBatteryVoltageModel(const PacketPtr& packet) : PelagonData(Key) { ConstructFrom(packet); }
    explicit PrimaryBatteryVoltageModel(const ParameterPtr& parameter);

    std::optional<uint16_t> Voltage;

    struct ParameterFactory {
        const PrimaryBatteryVoltageModel* Model = nullptr;
        ParameterPtrOut Voltage() const;
    };
    ParameterFactory Parameters() const { return ParameterFactory{this}; }

    void VisitProperties(const Varnok::Pelagon::Model::PropertyVisitor& visit) const override;
};

class BatteryConsumptionModel : public PelagonData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::PrimaryBatteryVoltage;
    BatteryConsumptionModel() : PelagonData(Key) {}
    explicit BatteryConsumptionModel(const PacketPtr& packet) : PelagonData(Key) { ConstructFrom(packet); }
    explicit BatteryConsumptionModel(const ParameterPtr& parameter);

    std::optional<uint32_t> ConsumptionRaw;
    std::string Consumption() const { return "GOOD"; }

    struct ParameterFactory {
        const BatteryConsumptionModel* Model = nullptr;
        ParameterPtrOut Consumption() const;
    };
    ParameterFactory Parameters() const { return ParameterFactory{this}; }

    void VisitProperties(const Varnok::Pelagon::Model::PropertyVisitor& visit) const override;
};

}  // namespace Varnok::Ostrel::Domain::Model::Pelagon::Data
