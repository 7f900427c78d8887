// The local files after a crash: a torn last line, and a writer killed at a
// random moment while it writes.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "core/TempFolder.hpp"
#include "core/io/MemoryStream.hpp"
#include "devicedata/local/DirectoryFileStore.hpp"
#include "devicedata/local/FileMessageLog.hpp"
#include "devicedata/local/SpoolQueueSender.hpp"
#include "support/core/RecordingLog.hpp"
#include "support/core/Utc.hpp"
#include "support/process/KilledChild.hpp"

using namespace Varnok;
using namespace Varnok::Devices;

namespace {

// Appends the start of a record without its closing quote, brace or newline. The temporary stream
// closes at the end of the statement, so the fragment is in the file before the next send.
void Tear(const std::filesystem::path& file) { std::ofstream(file, std::ios::app) << "{\"Queue\":\"a\",\"Da"; }

// Lists the data in the order the spool returns it. A record without data shows as "(null)", so it
// still counts in the comparisons.
std::vector<std::string> Data(const Local::SpoolQueueSender& spool) {
    std::vector<std::string> data;
    for (const auto& [queue, record] : spool.Spooled()) data.push_back(record.Data.value_or("(null)"));
    return data;
}

}  // namespace

// The file grows to "one", the fragment, "two", the glued line and "three". For "two" to be
// readable, the send has to end the torn line first, or the record would become part of the
// fragment.
TEST(TornLine, NextSpoolSendStartsOnItsOwnLineAndTheReaderSkipsTheFragmentLoggingItOnce) {
    Testing::TempFolder folder;
    const auto file = folder.Path() / "spool.jsonl";
    auto log = std::make_shared<Testing::RecordingLog>();
    Local::SpoolQueueSender spool(file, log);
    spool.SendAsync("a", "one").get();
    Tear(file);
    spool.SendAsync("a", "two").get();
    EXPECT_EQ(Data(spool), (std::vector<std::string>{"one", "two"}));
    // A line glued together by an earlier build is skipped the same way.
    std::ofstream(file, std::ios::app) << "{\"Queue\":\"a\",\"Da{\"Queue\":\"a\",\"Data\":\"x\"}\n";
    spool.SendAsync("a", "three").get();
    EXPECT_EQ(Data(spool), (std::vector<std::string>{"one", "two", "three"}));
    const auto warnings = log->Lines(Services::Model::LogLevel::Warn);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0],
              "Line 2 of '" + file.string() + "' is not a JSON object (a write cut short?): it is skipped.");
}

// The same tear in the message log. Both entries share an id and a timestamp within the queried
// year, so a missing second entry would mean that its line was joined to the fragment.
TEST(TornLine, NextLogEntryIsNotSwallowedByTheFragment) {
    Testing::TempFolder folder;
    const auto file = folder.Path() / "log.jsonl";
    Local::FileMessageLog log(file);
    Model::MessageLogEntry entry;
    entry.Id = "dev";
    entry.Timestamp = "2024-05-06T07:08:09.0000000Z";
    entry.Message = "first";
    log.LogAsync(entry).get();
    Tear(file);
    entry.Message = "second";
    log.LogAsync(entry).get();
    const auto found = log.GetLogEntriesAsync("dev", Testing::Utc(2024, 1, 1), Testing::Utc(2025, 1, 1)).get();
    ASSERT_EQ(found.MessageLogs().size(), 2u);
    EXPECT_EQ(found.MessageLogs()[1].Message, "second");
}

// Each round kills a child while it writes, then reopens the same file and sends one more record.
// The file is kept across the rounds, so later rounds also check what earlier ones left.
TEST(KilledWriter, SpoolKeepsEveryRecordWrittenBeforeTheKill) {
    Testing::TempFolder folder;
    const auto file = folder.Path() / "spool.jsonl";
    // The fixed seed repeats the delays, but how far the child gets in that time still varies from
    // run to run.
    std::mt19937 random(28);
    const std::string padding(2048, 'p');
    std::vector<std::string> expected;
    for (int round = 0; round < 16; ++round) {
        // Killed `delay` after it started.
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 5000)(random));
        // The child gives its mark before it opens the spool, so a short delay can end before the
        // first record. A round with no records is therefore valid.
        const auto killed = Testing::KillAfterMarks(1, delay, [&](const std::function<void()>& started) {
            started();
            Local::SpoolQueueSender spool(file);
            for (int i = 0; i < 1000; ++i)
                spool.SendAsync("q", std::to_string(round) + ":" + std::to_string(i) + padding).get();
        });
        EXPECT_EQ(killed.Marks, 1);
        Local::SpoolQueueSender spool(file);
        spool.SendAsync("q", "end " + std::to_string(round)).get();
        // What the child got written comes whole and in order, then this round's end.
        const auto data = Data(spool);
        // The kill decides how many records there are, so the count is taken from the file. The
        // colon in the prefix keeps round 1 apart from round 11, and a gap or a change of order
        // fails the inner check.
        int next = 0;
        std::size_t at = expected.size();
        for (; at < data.size() && data[at].starts_with(std::to_string(round) + ":"); ++at, ++next)
            ASSERT_EQ(data[at], std::to_string(round) + ":" + std::to_string(next) + padding);
        // After three surviving records in round 0, the list gains 0:0, 0:1, 0:2 and "end 0".
        // Comparing the whole list then shows that no earlier record was lost or changed.
        for (int i = 0; i < next; ++i) expected.push_back(std::to_string(round) + ":" + std::to_string(i) + padding);
        expected.push_back("end " + std::to_string(round));
        ASSERT_EQ(data, expected);
    }
}

TEST(KilledWriter, DirectoryStoreKeepsTheOldOrTheNewObjectWithItsMetadata) {
    Testing::TempFolder folder;
    Local::DirectoryFileStore store(folder.Path());
    const auto put = [](Local::DirectoryFileStore& into, const Bucket& bucket, const std::string& key,
                        const std::string& text) {
        IO::MemoryStream stream(std::vector<std::uint8_t>(text.begin(), text.end()));
        into.WriteFileAsync(bucket, key, stream).get();
    };
    const auto text = [](const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); };
    std::vector<std::string> contents;
    std::vector<std::map<std::string, std::string>> metadata;
    // The four texts differ in letter and length: 1000, 6000, 11000 and 16000 bytes. Storing each
    // under "reference" first gives the metadata that belongs to its content.
    for (int i = 0; i < 4; ++i) {
        contents.emplace_back(1000 + 5000 * i, static_cast<char>('a' + i));
        put(store, "reference", std::to_string(i), contents.back());
        metadata.push_back(store.GetMetaDataAsync("reference", std::to_string(i)).get());
    }
    std::mt19937 random(28);
    for (int round = 0; round < 16; ++round) {
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 5000)(random));
        const auto killed = Testing::KillAfterMarks(1, delay, [&](const std::function<void()>& started) {
            started();
            Local::DirectoryFileStore child(folder.Path());
            // The child overwrites one key in turn with the four texts, so a kill can fall between
            // an old object and its replacement.
            for (int i = 0; i < 1000; ++i) put(child, "b", "k", contents[i % 4]);
        });
        EXPECT_EQ(killed.Marks, 1);
        Local::DirectoryFileStore after(folder.Path());
        // The key may be missing if no write was complete before the kill.
        if (after.ExistsAsync("b", "k").get()) {
            // The bytes must equal one of the four texts in full, and the position found selects
            // the metadata: text 2 needs metadata 2. The ASSERT must come before that lookup, as
            // end() has no matching entry.
            const auto found = std::find(contents.begin(), contents.end(), text(after.GetFileAsync("b", "k").get()));
            ASSERT_NE(found, contents.end()) << "round " << round;
            EXPECT_EQ(after.GetMetaDataAsync("b", "k").get(), metadata[found - contents.begin()]) << "round " << round;
        }
        // Shows that the store still takes writes after the kill and that objects from earlier
        // rounds stay readable.
        put(after, "b", "kept/" + std::to_string(round), std::to_string(round));
        for (int earlier = 0; earlier <= round; ++earlier)
            ASSERT_EQ(text(after.GetFileAsync("b", "kept/" + std::to_string(earlier)).get()), std::to_string(earlier));
    }
}
