#pragma once
// Reads collected in the field as a read batch per device, its external form
// with resolved values, reader comments, and collections cancelled or skipped.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devicedata/messages/BaseMessage.hpp"
#include "devicedata/messages/ReadMessages.hpp"

namespace Varnok::Devices::Messages {

struct ProfileRead {
    Text value;
    DateTime date;
    Text method;
    Text status = std::string();
    ProfileRead() = default;
    explicit ProfileRead(const Json& json);
    void Write(Json& out) const;
};

struct FlowRead {
    DateTime from_date;
    DateTime date_read;
    std::int32_t pulse_delta = 0;
    std::int32_t start_pulse_count = 0;
    std::int32_t total_pulse_count = 0;
    std::optional<bool> estimated;
    Text method;
    std::optional<bool> existing;
    FlowRead() = default;
    explicit FlowRead(const Json& json);
    void Write(Json& out) const;
};

struct ExceptionTransition {
    Text name;
    std::optional<DateTime> start;
    std::optional<DateTime> end;
    ExceptionTransition() = default;
    explicit ExceptionTransition(const Json& json);
    void Write(Json& out) const;
};

// A list shared between a read batch and its external form.
template <class T>
using SharedList = std::shared_ptr<std::vector<T>>;

class DeviceReadBatch : public BaseMessage {
public:
    static constexpr std::string_view Kind = "device_reads_received";
    Text device;
    Text gateway_serial_number;
    std::int32_t SignalStrength = 0;
    Text meter_uuid;
    Text register_number;
    Text crevin_uuid;
    Text account_uuid;
    Text account_id;
    Text service_id;
    Text service_type;
    Text location_uuid;
    Text location_id;
    Text utility_uuid;
    std::optional<DateTime> received_on;
    Text forward_queue;
    Text captured_by;
    std::optional<bool> unable_to_collect;
    std::optional<bool> is_fixed;
    Text comment;
    std::optional<DateTime> comment_date;
    SharedList<std::string> codes;
    std::optional<double> meter_read_multiplier;
    Text reading_units;
    std::optional<std::vector<ProfileRead>> reads;
    SharedList<FlowRead> flow;
    std::optional<std::vector<ExceptionTransition>> exceptions;

    DeviceReadBatch();
    // Always fails with NotSupportedException: this kind is only built in code.
    explicit DeviceReadBatch(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

struct ExternalProfileRead {
    Text value;
    Text resolved;
    DateTime date;
    Text method;
    Text status;
    ExternalProfileRead() = default;
    // "resolved" = value x resolution (empty text when the value is no number), none without a resolution.
    ExternalProfileRead(const ProfileRead& read, std::optional<double> readingResolution);
    void Write(Json& out) const;
};

// The form of a read batch handed to outside systems; not a message.
struct ExternalDeviceReadBatch {
    Text device;
    Text account_id;
    Text location_id;
    Text service_id;
    Text service_type;
    std::optional<double> reading_resolution;
    Text reading_units;
    std::optional<DateTime> received_on;
    Text captured_by;
    std::optional<bool> unable_to_collect;
    Text comment;
    std::optional<DateTime> comment_date;
    SharedList<std::string> codes;
    std::optional<std::vector<ExternalProfileRead>> reads;
    SharedList<FlowRead> flow;

    ExternalDeviceReadBatch() = default;
    // Fails with the missing-argument error "source" when the batch has no reads.
    explicit ExternalDeviceReadBatch(const DeviceReadBatch& readBatch);
    Json ToJson() const;
};

class ReaderCommentsReceived : public BaseMessage {
public:
    static constexpr std::string_view Kind = "reader_comments_received";
    Text comment;
    std::optional<DateTime> commentDate;
    Text codes;
    Text loggedBy;
    bool skipped = false;
    std::optional<DateTime> date;
    Text high_low_status;
    ReaderCommentsReceived();
    explicit ReaderCommentsReceived(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

class CollectionCancelled : public BaseMessage {
public:
    static constexpr std::string_view Kind = "collection_cancelled";
    DateTime date;
    Text who;
    CollectionCancelled();
    explicit CollectionCancelled(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

class CollectionSkipped : public BaseMessage {
public:
    static constexpr std::string_view Kind = "collection_skipped";
    DateTime date;
    Text who;
    Text reason;
    CollectionSkipped();
    explicit CollectionSkipped(const Json& json);

protected:
    void WriteMembers(Json& out) const override;
};

}  // namespace Varnok::Devices::Messages
