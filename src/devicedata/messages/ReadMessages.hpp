/*
 * Declares measured data in two layers: structs for single samples, with a public Write, and
 * BaseMessage classes that carry a Kind and hold such samples or values of their own. Optional
 * members keep "not given" apart from zero or empty text; plain ones cannot. Text, the alias for
 * an optional string, is defined here and used by the network messages as well.
 */
#pragma once
// What a device measured: register reads, flows, interval data, sensor samples and events.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devicedata/messages/BaseMessage.hpp"

namespace Varnok::Devices::Messages {

using Text = std::optional<std::string>;

struct Read {
    DateTime date;
    Text status;
    // Kept as text, so "00123" stays five characters long; turning it into a number is left to the
    // user of the record.
    Text value;
    Text type;
    Read() = default;
    explicit Read(const Json& json);
    void Write(Json& out) const;
};

class DeviceReads : public BaseMessage {
public:
    static constexpr std::string_view Kind = "device_reads";
    std::optional<std::vector<Read>> reads;
    DeviceReads();
    explicit DeviceReads(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

// Repeats the date, status and value of Read as direct members instead of holding a Read, so they
// sit at the message's own level in the JSON. Read's type member has no counterpart here.
class DeviceLatestRead : public BaseMessage {
public:
    static constexpr std::string_view Kind = "device_latest_read";
    DateTime date;
    Text status;
    Text value;
    DeviceLatestRead();
    explicit DeviceLatestRead(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

struct Flow {
    std::optional<DateTime> from_date;
    DateTime date_read;
    // Optional, so a delta of 0 differs from no delta, while total_pulse_count has 0 as its
    // default and cannot show that difference.
    std::optional<std::int32_t> pulse_delta;
    std::optional<std::int32_t> start_pulse_count;
    std::int32_t total_pulse_count = 0;
    bool estimated = false;
    Text type;
    Flow() = default;
    explicit Flow(const Json& json);
    void Write(Json& out) const;
};

class DeviceFlows : public BaseMessage {
public:
    static constexpr std::string_view Kind = "device_flows";
    std::optional<std::vector<Flow>> flows;
    DeviceFlows();
    explicit DeviceFlows(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

struct MobileIntervalRead {
    DateTime date;
    // A whole number here, where Read and DeviceLatestRead hold value as text; code shared between
    // them has to convert.
    std::int32_t value = 0;
    std::optional<std::int32_t> consumption;
    Text exceptions;
    MobileIntervalRead() = default;
    explicit MobileIntervalRead(const Json& json);
    void Write(Json& out) const;
};

class MobileIntervalDataExtraction : public BaseMessage {
public:
    static constexpr std::string_view Kind = "mobile_interval_data_extraction";
    DateTime extraction_date;
    std::optional<std::vector<MobileIntervalRead>> reads;
    MobileIntervalDataExtraction();
    explicit MobileIntervalDataExtraction(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

struct SensorValue {
    DateTime timestamp;
    // Each of the four figures may be missing by itself, so test the one you use.
    std::optional<double> min;
    std::optional<double> max;
    std::optional<double> average;
    std::optional<double> value;
    SensorValue() = default;
    explicit SensorValue(const Json& json);
    void Write(Json& out) const;
};

class DeviceSensorValues : public BaseMessage {
public:
    static constexpr std::string_view Kind = "device_sensor_values";
    // Written, never read: a record read from JSON has false.
    bool persist = false;
    Text measuring;
    std::optional<std::vector<SensorValue>> values;
    DeviceSensorValues();
    explicit DeviceSensorValues(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

class DeviceEvent : public BaseMessage {
public:
    static constexpr std::string_view Kind = "device_event";
    DateTime start_date;
    DateTime end_date;
    Text name;
    std::optional<double> stats_min;
    std::optional<double> stats_max;
    std::optional<double> stats_average;
    std::optional<double> stats_value;
    Text value;
    DeviceEvent();
    explicit DeviceEvent(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

}  // namespace Varnok::Devices::Messages
