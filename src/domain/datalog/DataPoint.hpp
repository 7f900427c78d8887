#pragma once
// One data-log record of a newer-platform endpoint, decoded from the sub-key
// entries of a DataPoint parameter, and the list that collects a run of
// data-log packets into records.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/DateTime.hpp"
#include "core/EnumNames.hpp"
#include "domain/meter/VarnokSensusMField.hpp"
#include "platform/protocol/PelagonPacket.hpp"
#include "platform/protocol/PelagonParameter.hpp"

namespace Varnok::Pelagon::Model {

struct QuorinAnalogStatus {
    std::uint8_t MinimumStage1GainStatusR1 = 0;
    std::uint8_t MaximumStage1GainStatusR1 = 0;
    std::uint8_t AverageStage1GainStatusR1 = 0;
    std::uint8_t MinimumStage1GainStatusGM1 = 0;
    std::uint8_t MaximumStage1GainStatusGM1 = 0;
    std::uint8_t AverageStage1GainStatusGM1 = 0;
};

class DataPoint {
public:
    // Sensor bytes at or above the first special value carry no reading.
    VARNOK_CLASS_ENUM(TemperatureReadState, std::uint8_t,
        GoodRead = 0,
        NotAvailable = 124,
        MeterInStorageMode = 125,
        MeasurementError = 126,
        Invalid = 255);
    VARNOK_CLASS_ENUM(PressureReadState, std::uint8_t,
        GoodRead = 0,
        SaturatedPressureMeasurement = 252,
        MeterInStorageMode = 253,
        MeasurementError = 254,
        Invalid = 255);

    DataPoint() = default;
    // The previous record's values carry over; the sensor-exception flags do not.
    static DataPoint CopyOf(const DataPoint& source);

    std::uint32_t DataPointTimeEpochOffset = 0;
    std::optional<DateTime> DataPointTime;
    std::optional<std::uint32_t> MeterReadingRaw;
    std::string MeterReadingString;
    // Shared between records that carry the same field over.
    std::shared_ptr<const Devices::VarnokSensusMField> MeterStatus;
    std::string MeterStatusString;
    std::string ValveStatus;
    std::string EndpointStatus;
    std::string MeterSerialNumber;
    std::optional<std::uint32_t> MeterReadingSecondaryTotalizer;
    std::optional<double> EndpointPrimaryVoltage;
    std::optional<double> EndpointSecondaryVoltage;
    std::string EndpointTemperature;
    std::optional<std::uint16_t> ValvePositionInteger;
    std::string MeterReadingDialCount;
    std::optional<std::int32_t> MeterTechByte;
    std::optional<std::int32_t> FluidTemperatureC;
    bool FluidTemperatureSensorException = false;
    std::optional<std::uint8_t> FluidPressureMinimumValue;
    std::optional<std::uint8_t> FluidPressureMaximumValue;
    std::optional<std::uint8_t> FluidPressureAverageValue;
    bool FluidPressureSensorException = false;
    std::string MeterAmbientTemperature;
    std::string OperatingMode;
    std::optional<std::int32_t> ResolutionExponent;
    Model::QuorinAnalogStatus QuorinAnalogStatus;
    std::string QuorinSensorStatus;
    std::string FlowRateMaximum;

    bool IsValid() const { return DataPointTime.has_value(); }
    double ResolutionMultiplier() const;
    std::int32_t ResolutionDecimals() const;
    std::optional<double> MeterReadingFull() const;
    std::string ToString() const;

    // Decodes one sub-key entry; numbers outside the record's table are skipped.
    void AddParameter(const PelagonParameter& parameter);
    DataPoint& AddParameters(const PelagonParameterList& parameters);
    void SetMeterStatus();
};

class DataPointList : public std::vector<DataPoint> {
public:
    void AddRangeFromPacket(const PelagonPacket& packet);
    void AddRangeFromParameters(const std::vector<std::shared_ptr<PelagonParameter>>& parameters);
    // A record without a time stamp of its own or carried over is dropped.
    void AddFromParameter(const PelagonParameter& parameter);
};

}  // namespace Varnok::Pelagon::Model
