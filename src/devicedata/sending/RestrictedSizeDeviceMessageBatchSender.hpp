#pragma once
// Sends a batch as queue records whose JSON text each stays under the byte
// limit, cutting the message list into smaller batches of the same device;
// every record is logged before the records go to the queue in one call.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/ioc/TypeKey.hpp"
#include "core/services/ISettingsProvider.hpp"
#include "core/services/ITimeProvider.hpp"
#include "devicedata/log/MessageLogEntry.hpp"
#include "devicedata/sending/QueueRecord.hpp"

namespace Varnok::Devices {

class RestrictedSizeDeviceMessageBatchSender final : public IDeviceMessageBatchSender {
public:
    RestrictedSizeDeviceMessageBatchSender(std::shared_ptr<IQueueSender> queueSender,
                                           std::shared_ptr<IMessageLog> messageLog,
                                           std::shared_ptr<Varnok::Services::ISettingsProvider> settings);
    // As above, the log entries' time taken from `time`.
    RestrictedSizeDeviceMessageBatchSender(std::shared_ptr<IQueueSender> queueSender,
                                           std::shared_ptr<IMessageLog> messageLog,
                                           std::shared_ptr<Varnok::Services::ISettingsProvider> settings,
                                           std::shared_ptr<Varnok::Services::ITimeProvider> time);

    static constexpr auto IocConstructors =
        IocContainer::Constructors(IocContainer::Ctor<IQueueSender, IMessageLog, Varnok::Services::ISettingsProvider>{
            {"queueSender", "messageLog", "settings"}});

    // Works on the caller's thread; the future is complete when it returns.
    std::future<void> SendAsync(const Messages::DeviceMessageBatch& batch) override;

    // Appends the records of `batch` to `messages`; fails with "Unable to split
    // message in to sizes of {0}." when one message alone reaches the limit.
    static void SplitMessages(std::vector<QueueRecord>& messages, const Messages::DeviceMessageBatch& batch,
                              std::int32_t maximumBytes);
    static std::int64_t CalculateMessageSize(std::string_view rawMessage) {
        return static_cast<std::int64_t>(rawMessage.size());
    }
    // Consecutive runs of the messages, count / number (at least 1) in each.
    static std::vector<Messages::DeviceMessageBatch> Split(const Messages::DeviceMessageBatch& batch,
                                                           std::int64_t number);

private:
    std::shared_ptr<IQueueSender> queueSender_;
    std::shared_ptr<IMessageLog> messageLog_;
    std::shared_ptr<Varnok::Services::ISettingsProvider> settings_;
    std::shared_ptr<Varnok::Services::ITimeProvider> time_;
};

}  // namespace Varnok::Devices
