#pragma once
// One message for the queue, and the queue and batch sender contracts.
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "devicedata/messages/DeviceMessageBatch.hpp"

namespace Varnok::Devices {

struct QueueRecord {
    std::optional<std::string> Data;
    std::optional<std::string> PartitionKey;
    // Spelled so; never set by the library.
    std::optional<std::string> HaskKey;

    bool operator==(const QueueRecord&) const = default;
};

class IQueueSender {
public:
    virtual ~IQueueSender() = default;
    virtual std::future<void> SendAsync(const std::optional<std::string>& queueNames, const std::string& message) = 0;
    // Completes when the records are sent; faults when they are not.
    virtual std::future<void> SendAsync(const std::optional<std::string>& queueNames,
                                        const std::vector<QueueRecord>& records) = 0;
};

class IDeviceMessageBatchSender {
public:
    virtual ~IDeviceMessageBatchSender() = default;
    virtual std::future<void> SendAsync(const Messages::DeviceMessageBatch& batch) = 0;
};

}  // namespace Varnok::Devices
