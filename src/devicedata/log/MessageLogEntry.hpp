#pragma once
// What was sent for a device, as the message log keeps it: one entry per
// queue record, recognisable by a content signature.
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/DateTime.hpp"

namespace Varnok::Devices::Model {

class MessageLogEntry {
public:
    std::optional<std::string> Id;
    std::optional<std::string> Timestamp;
    std::optional<std::string> Message;
    std::optional<std::string> MessageType;
    std::optional<std::string> Type;

    MessageLogEntry() = default;
    // `timestamp` is written in the round-trip "o" form.
    MessageLogEntry(std::optional<std::string> id, const DateTime& timestamp, std::optional<std::string> message,
                    std::optional<std::string> messageType, std::optional<std::string> type);
    // Fails with InvalidOperationException when `timestamp` is not a date.
    MessageLogEntry(std::optional<std::string> id, std::string timestamp, std::optional<std::string> message,
                    std::optional<std::string> messageType, std::optional<std::string> type);

    // `Timestamp` as a date-time; InvalidOperationException when it is none or not a date.
    DateTime MessageDate() const;
    // MD5 of the message's ASCII bytes, "XX-XX-..."; ArgumentNullException when the message is none.
    std::string Signature() const;

    // The five members in order, none as null, no indentation.
    std::string ToString() const;

private:
    mutable std::optional<DateTime> messageDate_;
    mutable std::optional<std::string> signature_;
};

class MessageLogEntryCollection {
public:
    using List = std::vector<MessageLogEntry>;

    MessageLogEntryCollection() : logs_(std::make_shared<List>()) {}
    // Holds the given list itself, not a copy.
    explicit MessageLogEntryCollection(std::shared_ptr<List> messageLogs);

    const List& MessageLogs() const { return *logs_; }
    std::int32_t Total = 0;

private:
    std::shared_ptr<List> logs_;
};

}  // namespace Varnok::Devices::Model

namespace Varnok::Devices {

// The host's message log.
class IMessageLog {
public:
    virtual ~IMessageLog() = default;
    // Completes once the entry is stored; faults when it cannot be stored.
    virtual std::future<void> LogAsync(const Model::MessageLogEntry& entry) = 0;
    virtual std::future<Model::MessageLogEntryCollection> GetLogEntriesAsync(const std::string& key,
                                                                             const DateTime& fromTime,
                                                                             const DateTime& toTime) = 0;
};

}  // namespace Varnok::Devices
