/*
 * Sends a device batch as queue records whose JSON text stays below a byte limit. SendAsync reads
 * the limit, lets SplitMessages turn the batch into records, writes each record to the message log
 * and then sends them all in one call. SplitMessages measures a batch and, when it is too large,
 * has Split cut it and calls itself on each part. An exception while splitting leaves nothing
 * logged or sent, because both come after it.
 */
#include "devicedata/sending/RestrictedSizeDeviceMessageBatchSender.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/Exceptions.hpp"
#include "core/services/DateTimeProvider.hpp"
#include "core/text/StringExtensions.hpp"
#include "devicedata/settings/Completed.hpp"
#include "devicedata/settings/LibrarySettings.hpp"

namespace Varnok::Devices {

using Messages::DeviceMessageBatch;

RestrictedSizeDeviceMessageBatchSender::RestrictedSizeDeviceMessageBatchSender(
    std::shared_ptr<IQueueSender> queueSender, std::shared_ptr<IMessageLog> messageLog,
    std::shared_ptr<Services::ISettingsProvider> settings)
    : RestrictedSizeDeviceMessageBatchSender(std::move(queueSender), std::move(messageLog), std::move(settings),
                                             std::make_shared<Services::DateTimeProvider>()) {}

RestrictedSizeDeviceMessageBatchSender::RestrictedSizeDeviceMessageBatchSender(
    std::shared_ptr<IQueueSender> queueSender, std::shared_ptr<IMessageLog> messageLog,
    std::shared_ptr<Services::ISettingsProvider> settings, std::shared_ptr<Services::ITimeProvider> time)
    : queueSender_(std::move(queueSender)),
      messageLog_(std::move(messageLog)),
      settings_(std::move(settings)),
      time_(std::move(time)) {
    // Tests the members and not the parameters, which are null after the moves above.
    if (!queueSender_) throw ArgumentNullException("queueSender");
    if (!messageLog_) throw ArgumentNullException("messageLog");
    if (!settings_) throw ArgumentNullException("settings");
    if (!time_) throw ArgumentNullException("time");
}

std::future<void> RestrictedSizeDeviceMessageBatchSender::SendAsync(const DeviceMessageBatch& batch) {
    return Completed([&] {
        std::vector<QueueRecord> records;
        const auto limitText =
            settings_->Get(LibrarySettings::ReadQueueMaximumBytes, LibrarySettings::ReadQueueMaximumBytesDefault);
        // Text that ToInt32 cannot read falls back to 51200 instead of stopping the send.
        const auto limit = StringExtensions::ToInt32(limitText).value_or(51200);
        SplitMessages(records, batch, limit);
        // Each log write is waited for before the next, and get rethrows its failure, so a record
        // that cannot be logged keeps the whole batch from being sent. The entries are in the log
        // before the queue has accepted anything.
        for (const auto& record : records)
            messageLog_
                ->LogAsync(Model::MessageLogEntry(record.PartitionKey,
                                                  DateTime::SpecifyKind(time_->UtcNow(), DateTimeKind::Utc),
                                                  record.Data, "Batch", "QueueMessage"))
                .get();
        queueSender_->SendAsync(settings_->Get(LibrarySettings::ReadQueue), records).get();
    });
}

void RestrictedSizeDeviceMessageBatchSender::SplitMessages(std::vector<QueueRecord>& messages,
                                                           const DeviceMessageBatch& batch, std::int32_t maximumBytes) {
    auto text = batch.ToJsonText();
    const auto size = CalculateMessageSize(text);
    if (size < maximumBytes) {
        messages.push_back(QueueRecord{std::move(text), batch.deviceId, std::nullopt});
        return;
    }
    // A single message is not cut, so one that does not fit ends the send with an exception, even
    // if other parts of the batch fitted.
    if (batch.messages.size() == 1)
        throw InvalidOperationException(fmt::format("Unable to split message in to sizes of {}.", maximumBytes));
    if (batch.messages.empty()) return;
    // A limit of zero or less would cut forever: no part could ever fit.
    if (maximumBytes <= 0)
        throw ArgumentOutOfRangeException("maximumBytes",
                                          fmt::format("The byte limit {} is not supported.", maximumBytes));
    // Rounds up: 120000 bytes with a limit of 51200 gives 171199 / 51200, so 3 parts are asked
    // for.
    const auto parts = (size + maximumBytes - 1) / maximumBytes;
    // Parts are cut by message count, not by bytes, so each one is measured again. Taking them in
    // sequence keeps the messages in their order.
    for (const auto& part : Split(batch, parts)) SplitMessages(messages, part, maximumBytes);
}

std::vector<DeviceMessageBatch> RestrictedSizeDeviceMessageBatchSender::Split(const DeviceMessageBatch& batch,
                                                                              std::int64_t number) {
    std::vector<DeviceMessageBatch> parts;
    const auto count = static_cast<std::int64_t>(batch.messages.size());
    // Rounds down, but to at least 1, so more parts can come back than were asked for: 11 messages
    // in 4 parts gives 2 per part and six parts, the last with one message. With 3 messages and 4
    // parts, each message goes alone.
    const auto perPart = std::max<std::int64_t>(number > 0 ? count / number : 1, 1);
    for (std::int64_t start = 0; start < count; start += perPart) {
        DeviceMessageBatch part;
        // Every part keeps the device id, so its record gets the same partition key as the whole
        // batch would.
        part.deviceId = batch.deviceId;
        part.receivedOn = batch.receivedOn;
        part.version = batch.version;
        part.messages.assign(batch.messages.begin() + start, batch.messages.begin() + std::min(start + perPart, count));
        parts.push_back(std::move(part));
    }
    return parts;
}

}  // namespace Varnok::Devices
