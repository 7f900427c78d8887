#pragma once
// An endpoint's activation condensed into the few texts an activation report
// shows, and the report's comma-separated lines. The lines are written without
// quoting, as the report's readers expect: a field holding "," shifts the columns.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/DateTime.hpp"

namespace Varnok::Devices::Model {

class DeviceEntry;

struct ActivationStatus {
    using Text = std::optional<std::string>;

    Text DeviceType;
    Text SerialNumber;
    Text EndpointStatus;
    Text NetworkStatus;
    DateTime ActivationTime;
    Text LastRead;
    Text MeterStatus;
    Text MeterTech;
    Text EncoderSerialNumber;

    ActivationStatus() = default;
    // Fails with FormatException when start_message_value is not a JSON object with integer members.
    ActivationStatus(Text serial_number, Text device_type, const Text& current_exceptions,
                     const Text& startup_exceptions, Text meter_tech, Text last_read, const Text& start_message_value,
                     const Text& activationDate, const Text& signal_strength, const Text& signal_power,
                     const Text& signal_quality, Text encoder_serial_number);
    explicit ActivationStatus(const DeviceEntry& entry);

    static std::string FormatEndpointStatus(const Text& current_exceptions, std::int32_t c0);
    static std::string FormatMeterStatus(const Text& current_exceptions, const Text& startup_exceptions,
                                         const Text& meter_tech);
    static std::string FormatNetworkStatus(std::int32_t rssi);
    static std::string FormatLTEMNetworkStatus(std::int32_t power, std::int32_t quality);

    static void WriteCsvHeader(std::ostream& writer);
    void WriteTo(std::ostream& writer) const;
};

struct ActivationStatusList {
    std::vector<ActivationStatus> Activations;
    std::optional<std::string> device_type;
    std::optional<std::string> customer_uuid;
    std::optional<std::string> serial_number;
    std::optional<std::string> activation_date;
};

}  // namespace Varnok::Devices::Model
