#pragma once
// The remote shut-off valve as a newer-platform endpoint reports it: the
// valve's own report under ValveReportedParameters (0x0700), made of the value
// models below, and the endpoint's view of the valve under ValveHostStatus (0x0707).
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/DateTime.hpp"
#include "core/EnumAttributes.hpp"
#include "core/io/StreamBase.hpp"
#include "core/services/ITimeProvider.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/model/OperatingModeModel.hpp"

namespace Varnok::Pelagon::Model {

// The system's own UTC time, the default "now" of the valve diagnostics.
const Services::ITimeProvider& SystemTimeProvider();

// clang-format off
VARNOK_DESCRIBED_ENUM(CustomStatusModelStatuses, std::uint16_t,
    (None, 0, "None"),
    (OverCurrentLimit, 0x0001, "Movement Error"),
    (UnderCurrentLimit, 0x0002, "Movement Error"),
    (Magnetic_Tamper, 0x0004, "Magnetic Tamper"),
    (LowVoltageLimit, 0x0008, "Low Voltage Limit"),
    (Movement__Error, 0x0010, "Movement Error"),
    (EmergencyMaintenanceCycle, 0x0020, "Maintenance Cycle"),
    (Locally_Actuated, 0x0040, "Locally Actuated"),
    (TemperatureError, 0x0080, "Temperature Error"),
    (UnitReHomed, 0x0100, "Re-Homed"),
    (MovementTimeout, 0x0200, "Movement Timeout"),
    (RehomeRequired, 0x8000, "Re-Home Required"));

VARNOK_DESCRIBED_ENUM(ValveHostStatusModelStatusValues, std::uint32_t,
    (PostOpenReadingThresholdExceeded, 0x01, "Post Open Flow"),
    (MaintenanceCycleFlowRateThresholdExceeded, 0x02, "Maintenance Cycle Flow"),
    (PreCloseFlowRateThresholdExceeded, 0x04, "Movement Delay"),
    (PostProcessingError, 0x08, "Post Open Processing Error"),
    (ValveTamper, 0x10, "Valve Tamper"),
    (LocalActuationCommandedByHost, 0x20, "Locally Actuated"),
    (MaintenanceCycleCommandedByHost, 0x40, "Maintenance Cycle"),
    (ReHomeCommandedByHost, 0x80, "Re-Home"));
// clang-format on

class ValveDiagnosticsModel : public PelagonData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::ValveDiagnostics;

    // `time` gives "now" while a value is decoded; it must outlive the model.
    explicit ValveDiagnosticsModel(const Services::ITimeProvider& time = SystemTimeProvider())
        : PelagonData(Key), time_(&time) {}
    explicit ValveDiagnosticsModel(const PacketPtr& packet, const Services::ITimeProvider& time = SystemTimeProvider())
        : PelagonData(Key), time_(&time) {
        ConstructFrom(packet);
    }
    explicit ValveDiagnosticsModel(const ParameterPtr& parameter,
                                   const Services::ITimeProvider& time = SystemTimeProvider())
        : PelagonData(Key), time_(&time) {
        ConstructFrom(parameter);
    }
    explicit ValveDiagnosticsModel(IO::StreamBase& stream, const Services::ITimeProvider& time = SystemTimeProvider())
        : PelagonData(Key), time_(&time) {
        Decode(stream);
    }

    std::optional<uint16_t> StrokeCount;
    // Seconds since the valve last moved; -1: no movement recorded.
    std::optional<int32_t> LastMovement;
    // UTC, fixed when the value was decoded.
    std::optional<DateTime> LastMovementValue;

    bool IsValid() const override { return LastMovement.has_value() && StrokeCount.has_value(); }
    // "GOOD", "LOW" from 456 strokes, "REPLACE" from 468.
    std::optional<std::string> BatteryLife() const;
    // LastMovementValue in the form "o".
    std::optional<std::string> LastMovementFormatted() const;

    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;

private:
    void Decode(IO::StreamBase& stream);
    const Services::ITimeProvider* time_;
};

class ValvePositionPercentageModel : public PelagonData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::ValvePositionPercentage;
    PELAGON_MODEL_CONSTRUCTORS(ValvePositionPercentageModel)
    // At the end of the stream the position reads as 255.
    explicit ValvePositionPercentageModel(IO::StreamBase& stream) : PelagonData(Key), Position(stream.ReadByte()) {}

    // Percent open.
    std::optional<uint8_t> Position;

    bool IsValid() const override { return Position.has_value(); }
    // "50 %".
    std::optional<std::string> Formatted() const;
    // "Open", "Partial", "Restricted" or "Error Unknown".
    std::optional<std::string> HumanizedPosition() const;

    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

class CustomStatusModel : public PelagonData {
public:
    using Statuses = CustomStatusModelStatuses;
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::CustomStatus;
    PELAGON_MODEL_CONSTRUCTORS(CustomStatusModel)
    explicit CustomStatusModel(std::optional<uint16_t> status) : PelagonData(Key), ValveStatusRaw(status) {}
    explicit CustomStatusModel(IO::StreamBase& stream) : PelagonData(Key) { ProcessStream(stream); }

    std::optional<uint16_t> ValveStatusRaw;

    // The texts of the set bits, each once, in text order.
    std::optional<std::vector<std::string>> ValveStatuses() const;
    // ValveStatuses joined with ", "; none when there are none.
    std::optional<std::string> ValveStatusString() const;
    bool RehomeRequired() const { return ValveStatusRaw && (*ValveStatusRaw & 0x8000) != 0; }

    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessStream(IO::StreamBase& stream) { ValveStatusRaw = stream.ReadUInt16(); }
    void ProcessParameter(const ParameterPtr& parameter) override;
};

class ValveHostStatusModel : public PelagonData {
public:
    using StatusValues = ValveHostStatusModelStatusValues;
    static constexpr const PelagonExtendedKey& Key = PelagonExtendedKey::ValveHostStatus;
    PELAGON_MODEL_CONSTRUCTORS(ValveHostStatusModel)
    explicit ValveHostStatusModel(std::optional<uint16_t> status) : PelagonData(Key), ValveHostStatusRaw(status) {}

    std::optional<uint16_t> ValveHostStatusRaw;

    // None when absent or 0; else the texts of the set bits, each once, in text order.
    std::optional<std::vector<std::string>> ValveHostStatuses() const;
    std::optional<std::string> ValveHostStatusString() const;

    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

class ValveReportedParametersModel : public PelagonData {
public:
    static constexpr const PelagonExtendedKey& Key = PelagonExtendedKey::ValveReportedParameters;

    // `time` is handed to the embedded diagnostics; it must outlive the model.
    explicit ValveReportedParametersModel(const Services::ITimeProvider& time = SystemTimeProvider())
        : PelagonData(Key), time_(&time) {}
    explicit ValveReportedParametersModel(const PacketPtr& packet,
                                          const Services::ITimeProvider& time = SystemTimeProvider())
        : PelagonData(Key), time_(&time) {
        ConstructFrom(packet);
    }
    explicit ValveReportedParametersModel(const ParameterPtr& parameter,
                                          const Services::ITimeProvider& time = SystemTimeProvider())
        : PelagonData(Key), time_(&time) {
        ConstructFrom(parameter);
    }

    // Null until its sub-key has been decoded.
    std::shared_ptr<DeviceIdModel> DeviceId;
    std::shared_ptr<FirmwareVersionModel> FirmwareVersion;
    std::shared_ptr<ValvePositionPercentageModel> ValvePositionPercentage;
    std::shared_ptr<OperatingModeModel> OperatingMode;
    std::shared_ptr<CustomStatusModel> CustomStatus;
    std::shared_ptr<ValveDiagnosticsModel> ValveDiagnostics;

    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;

private:
    const Services::ITimeProvider* time_;
};

}  // namespace Varnok::Pelagon::Model
