/*
 * Checks how a device message batch is cut into queue records below a byte limit, logged, and then
 * queued. The fixture joins the sender to a file-backed spool and log in a temporary folder, with
 * a fixed clock and in-memory settings, so a test can read back from disk what a send produced. A
 * send passes through a counting queue on its way to the spool, which shows how many calls were
 * made as well as what arrived. Tests add their settings before they build the sender. The last
 * test drives the spool alone.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"
#include "core/TempFolder.hpp"
#include "core/services/FixedTimeProvider.hpp"
#include "core/services/InlineSettingsProvider.hpp"
#include "devicedata/local/FileMessageLog.hpp"
#include "devicedata/local/SpoolQueueSender.hpp"
#include "devicedata/sending/RestrictedSizeDeviceMessageBatchSender.hpp"
#include "support/core/Utc.hpp"

using namespace Varnok;
using namespace Varnok::Devices;
using Messages::BaseMessage;
using Messages::DeviceMessageBatch;

namespace {

// Counts the calls a sender makes and passes them on to the spool.
class CountingQueue final : public IQueueSender {
public:
    explicit CountingQueue(std::shared_ptr<IQueueSender> inner) : inner_(std::move(inner)) {}
    // Passed on without being counted, so `calls` reflects only the overload that takes a list of
    // records.
    std::future<void> SendAsync(const std::optional<std::string>& queue, const std::string& message) override {
        return inner_->SendAsync(queue, message);
    }
    std::future<void> SendAsync(const std::optional<std::string>& queue,
                                const std::vector<QueueRecord>& records) override {
        // One element per call, holding that call's record count: {4} means one call with four
        // records, not four calls.
        calls.push_back(records.size());
        return inner_->SendAsync(queue, records);
    }
    std::vector<std::size_t> calls;

private:
    std::shared_ptr<IQueueSender> inner_;
};

// Reports failure through the returned future instead of throwing from the call, so the caller
// meets the error only when it reads the future.
class FailingLog final : public IMessageLog {
public:
    std::future<void> LogAsync(const Model::MessageLogEntry&) override {
        std::promise<void> p;
        ++calls;
        // The exception is stored before the promise goes out of scope; otherwise the future would
        // report a broken promise instead of IOException.
        p.set_exception(std::make_exception_ptr(IOException("log down")));
        return p.get_future();
    }
    std::future<Model::MessageLogEntryCollection> GetLogEntriesAsync(const std::string&, const DateTime&,
                                                                     const DateTime&) override {
        throw NotSupportedException();
    }
    int calls = 0;
};

// A message whose JSON is {"type":"<padding>"}.
std::shared_ptr<BaseMessage> Padded(std::size_t length, char fill = 'x') {
    auto message = std::make_shared<BaseMessage>();
    message->type = std::string(length, fill);
    return message;
}

// Message i is filled with the letter 'a' + i, so a test can read the message order from the first
// characters. Padding 0 leaves the types empty, which is how the tests measure the JSON's fixed
// overhead.
DeviceMessageBatch Batch(std::size_t count, std::size_t padding) {
    Services::FixedTimeProvider time(Testing::Utc(2024, 5, 6, 7, 8, 9));
    DeviceMessageBatch batch(time);
    batch.deviceId = "Pelagon.Endpoint.42";
    for (std::size_t i = 0; i < count; ++i) batch.messages.push_back(Padded(padding, static_cast<char>('a' + i)));
    return batch;
}

// One message, the batch's JSON exactly `size` bytes.
DeviceMessageBatch BatchOfSize(std::size_t size) {
    // Measures the JSON with an empty type and fills the rest with 'x', which JSON does not
    // escape, so each character adds one byte. A `size` below that base would wrap around in the
    // unsigned subtraction.
    auto batch = Batch(1, 0);
    const auto base = batch.ToJsonText().size();
    batch.messages[0] = Padded(size - base);
    return batch;
}

// The order of the members matters: `spool` and `log` take their paths from `folder`, and `queue`
// wraps `spool`, so each must come after what it uses.
struct SenderTest : ::testing::Test {
    Testing::TempFolder folder;
    std::shared_ptr<Local::SpoolQueueSender> spool =
        std::make_shared<Local::SpoolQueueSender>(folder.Path() / "queue.jsonl");
    std::shared_ptr<CountingQueue> queue = std::make_shared<CountingQueue>(spool);
    std::shared_ptr<Local::FileMessageLog> log = std::make_shared<Local::FileMessageLog>(folder.Path() / "log.jsonl");
    std::shared_ptr<Services::InlineSettingsProvider> settings = std::make_shared<Services::InlineSettingsProvider>();
    std::shared_ptr<Services::FixedTimeProvider> time =
        std::make_shared<Services::FixedTimeProvider>(Testing::Utc(2024, 5, 6, 7, 8, 9));

    RestrictedSizeDeviceMessageBatchSender Sender(std::shared_ptr<IMessageLog> messageLog = nullptr) {
        return RestrictedSizeDeviceMessageBatchSender(queue, messageLog ? messageLog : log, settings, time);
    }
    // Parses every spooled record back into a batch and counts its messages, in spool order. Each
    // record must carry data.
    std::vector<std::size_t> PartSizes() const {
        std::vector<std::size_t> sizes;
        for (const auto& [name, record] : spool->Spooled())
            sizes.push_back(DeviceMessageBatch::FromJsonText(*record.Data).messages.size());
        return sizes;
    }
};

}  // namespace

TEST_F(SenderTest, RecordStaysStrictlyUnderTheDefaultLimit) {
    std::vector<QueueRecord> records;
    // The limit is exclusive: 51199 bytes pass as one record, while 51200 bytes against a limit of
    // 51200 throw.
    RestrictedSizeDeviceMessageBatchSender::SplitMessages(records, BatchOfSize(51199), 51200);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Data->size(), 51199u);
    EXPECT_EQ(records[0].PartitionKey, "Pelagon.Endpoint.42");
    EXPECT_FALSE(records[0].HaskKey);
    records.clear();
    // The inner catch checks the text and rethrows, because EXPECT_THROW can check the type only
    // if the exception leaves the block.
    EXPECT_THROW(
        {
            try {
                RestrictedSizeDeviceMessageBatchSender::SplitMessages(records, BatchOfSize(51200), 51200);
            } catch (const Exception& e) {
                EXPECT_STREQ(e.what(), "Unable to split message in to sizes of 51200.");
                throw;
            }
        },
        InvalidOperationException);
}

TEST_F(SenderTest, CutsTenMessagesIntoThreeThreeThreeAndOne) {
    settings->Add("VNK.AWS.ReadQueue.MaximunBytes", "1000").Add("VNK.AWS.ReadQueue", "reads");
    auto batch = Batch(10, 0);
    batch.utility_uuid = "u-1";
    // The size with ten empty types. Sharing the remaining bytes among ten messages by integer
    // division loses at most 9, hence the tolerance of 10 below.
    const auto base = batch.ToJsonText().size();
    batch = Batch(10, (2600 - base) / 10);
    // Set again because the batch was rebuilt, and the measured base included this field.
    batch.utility_uuid = "u-1";
    ASSERT_NEAR(static_cast<double>(batch.ToJsonText().size()), 2600.0, 10.0);
    Sender().SendAsync(batch).get();
    // About 2600 bytes against a limit of 1000 give parts of three messages, with the one left
    // over in a part of its own.
    EXPECT_EQ(PartSizes(), (std::vector<std::size_t>{3, 3, 3, 1}));
    EXPECT_EQ(queue->calls, std::vector<std::size_t>{4});
    // In message order, same device, no utility, to the configured queue; each logged first.
    std::string order;
    const auto spooled = spool->Spooled();
    for (const auto& [name, record] : spooled) {
        EXPECT_EQ(name, "reads");
        EXPECT_EQ(record.PartitionKey, "Pelagon.Endpoint.42");
        EXPECT_EQ(record.Data->find("utility_uuid"), std::string::npos);
        for (const auto& m : DeviceMessageBatch::FromJsonText(*record.Data).messages) order += m->type->front();
    }
    EXPECT_EQ(order, "abcdefghij");
    // The range spans the whole of 2024, so the fixed time falls inside it. The query for another
    // device below shows that entries are also selected by device.
    const auto logged =
        log->GetLogEntriesAsync("Pelagon.Endpoint.42", Testing::Utc(2024, 1, 1), Testing::Utc(2025, 1, 1)).get();
    ASSERT_EQ(logged.Total, 4);
    EXPECT_EQ(logged.MessageLogs()[0].Timestamp, "2024-05-06T07:08:09.0000000Z");
    EXPECT_EQ(logged.MessageLogs()[0].MessageType, "Batch");
    EXPECT_EQ(logged.MessageLogs()[0].Type, "QueueMessage");
    // The fourth log entry holds the same text as the fourth record, so log order and queue order
    // agree.
    EXPECT_EQ(logged.MessageLogs()[3].Message, spooled[3].second.Data);
    EXPECT_EQ(log->GetLogEntriesAsync("other", Testing::Utc(2024, 1, 1), Testing::Utc(2025, 1, 1)).get().Total, 0);
}

TEST_F(SenderTest, OversizeSingleMessageFailsBeforeAnythingIsLoggedOrSent) {
    auto batch = Batch(2, 10);
    // The first two messages would fit, but 60000 characters exceed the default limit of 51200.
    // Splitting must therefore finish before the first log write, or the small messages would
    // leave traces.
    batch.messages.push_back(Padded(60000));
    EXPECT_THROW(Sender().SendAsync(batch).get(), InvalidOperationException);
    EXPECT_TRUE(queue->calls.empty());
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "log.jsonl"));
}

TEST_F(SenderTest, FailingLogEndsTheSendWithNothingQueued) {
    auto failing = std::make_shared<FailingLog>();
    // Four messages of 100 characters cannot fit in one record under 300 bytes, so a single log
    // call proves that the send stopped at the first failure instead of trying the other records.
    settings->Add("VNK.AWS.ReadQueue.MaximunBytes", "300");
    EXPECT_THROW(Sender(failing).SendAsync(Batch(4, 100)).get(), IOException);
    EXPECT_EQ(failing->calls, 1);
    EXPECT_TRUE(queue->calls.empty());
}

TEST_F(SenderTest, EmptyBatchAndUnreadableLimit) {
    // A limit that is not a number falls back to the default instead of failing the send.
    settings->Add("VNK.AWS.ReadQueue.MaximunBytes", "lots");
    Sender().SendAsync(Batch(3, 100)).get();  // 51200 applies: one record
    EXPECT_EQ(queue->calls, std::vector<std::size_t>{1});
    std::vector<QueueRecord> records;
    // An empty batch gives no records, and even a limit as small as 10 is no error for it.
    RestrictedSizeDeviceMessageBatchSender::SplitMessages(records, Batch(0, 0), 10);
    EXPECT_TRUE(records.empty());
    // A limit of zero is refused as a bad argument, unlike a message too large for a valid limit,
    // which is an InvalidOperationException.
    EXPECT_THROW(RestrictedSizeDeviceMessageBatchSender::SplitMessages(records, Batch(3, 1), 0), ArgumentException);
}

TEST(SpoolQueueSender, AppendsEachSendInOrderAsJsonLines) {
    Testing::TempFolder folder;
    // The test does not create the "q" folder, so the spool has to.
    Local::SpoolQueueSender spool(folder.Path() / "q" / "spool.jsonl");
    // The line break inside the second text must be written as an escape; a raw one would split
    // the record over two lines of the file.
    spool.SendAsync("a", {QueueRecord{"one", "k", std::nullopt}, QueueRecord{"two\nlines", "k", std::nullopt}}).get();
    spool.SendAsync(std::nullopt, "three").get();
    EXPECT_EQ(Testing::TempFolder::Read(folder.Path() / "q" / "spool.jsonl"),
              "{\"Queue\":\"a\",\"Data\":\"one\",\"PartitionKey\":\"k\",\"HaskKey\":null}\n"
              "{\"Queue\":\"a\",\"Data\":\"two\\nlines\",\"PartitionKey\":\"k\",\"HaskKey\":null}\n"
              "{\"Queue\":null,\"Data\":\"three\",\"PartitionKey\":null,\"HaskKey\":null}\n");
    // A line cut short by a crash is not taken for a record.
    std::ofstream(folder.Path() / "q" / "spool.jsonl", std::ios::app) << "{\"Queue\":\"a\",\"Da";
    // A new instance is used, so the count comes from the file and not from the memory of the
    // first spool. The append stream above was a temporary, already closed and flushed by now.
    EXPECT_EQ(Local::SpoolQueueSender(folder.Path() / "q" / "spool.jsonl").Spooled().size(), 3u);
}
