#pragma once
// The fields of one data-log record, the value of the core key DataPoint (0x1D).
#include <cstdint>

#include "core/EnumNames.hpp"
#include "platform/protocol/PelagonKey.hpp"

namespace Varnok::Pelagon {

// clang-format off
#define PELAGON_DATA_POINT_SUB_KEYS(X, C) \
    X(C, TimeStamp, 0x01) \
    X(C, MeterReadingInt, 0x02) \
    X(C, MeterReadingString, 0x03) \
    X(C, MeterStatus, 0x04) \
    X(C, ValveStatus, 0x05) \
    X(C, EndpointStatus, 0x06) \
    X(C, EncoderSerialNumber, 0x07) \
    X(C, MeterReadingSecondary, 0x08) \
    X(C, EndpointBatteryPrimary, 0x09) \
    X(C, EndpointBatterySecondary, 0x0A) \
    X(C, EndpointTemperature, 0x0B) \
    X(C, ValvePosition, 0x0C) \
    X(C, MeterReadingDialCount, 0x0D) \
    X(C, MeterTech, 0x0E) \
    X(C, WaterTemperature, 0x10) \
    X(C, WaterPressureMinimum, 0x11) \
    X(C, WaterPressureMaximum, 0x12) \
    X(C, WaterPressureAverage, 0x13) \
    X(C, MeterTemperature, 0x14) \
    X(C, MeterReadingIntegerResolution, 0x16) \
    X(C, FlowRateMaximum, 0x19) \
    X(C, ElapsedSeconds, 0x1A) \
    X(C, TypeMeasuring, 0x1B) \
    X(C, Average, 0x1C) \
    X(C, Minimum, 0x1D) \
    X(C, Maximum, 0x1E) \
    X(C, Multiplier, 0x1F) \
    X(C, Measurement, 0x20) \
    X(C, MeasurementUnits, 0x21) \
    X(C, SignalStrength, 0x25) \
    X(C, RadioFrequency, 0x26) \
    X(C, Channel, 0x27)
// Parent key: DataPoint 0x1D. Records also carry 0x15 (operating mode), 0x17
// (analog status) and 0x18 (sensor status), which have no name here.
class DataPointSubKey : public PelagonKey {
    PELAGON_KEY_CLASS(DataPointSubKey, PELAGON_DATA_POINT_SUB_KEYS)

public:
    // What a measurement record measures, and in which unit.
    VARNOK_CLASS_ENUM(Measuring, std::uint16_t,
        Unspecified = 0, BytesSent = 1, BytesReceived = 2, PacketsSend = 3, PacketsReceived = 4,
        UniqueSerialNumbersSent = 5, UniqueSerialNumbersReceived = 6, InternalTemperature = 7,
        InternalHumidity = 8, SampleRate = 9, Memory = 10, CPU = 11, Disk = 12, ConnectToServerAttempts = 13,
        ConnectToServerFails = 14, ConnectedToServerTime = 15, TransmitTime = 16, Unknown = 0xFFFF);
    VARNOK_CLASS_ENUM(Units, std::uint16_t,
        Unspecified = 0, Count = 1, Celsius = 2, Fahrenheit = 3, Percent = 4, Megabytes = 5, Seconds = 6,
        Minutes = 7, Hours = 8, Days = 9, Unknown = 0xFFFF);
};
PELAGON_KEY_MEMBERS(DataPointSubKey, PELAGON_DATA_POINT_SUB_KEYS)
// clang-format on

}  // namespace Varnok::Pelagon
