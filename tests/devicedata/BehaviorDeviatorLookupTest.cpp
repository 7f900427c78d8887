/*
 * Checks questions about device serials that are answered from CSV lists in a file store. A list
 * is loaded at the first question about it and then kept by that lookup; a failed load is logged
 * once and answers false. The temporary folder plays the store, with its top-level folders as
 * buckets. Lookups from one fixture share the store, so a list can outlive a single lookup in the
 * store's cache.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/TempFolder.hpp"
#include "core/services/InlineSettingsProvider.hpp"
#include "devicedata/behaviour/BehaviorDeviatorLookup.hpp"
#include "devicedata/local/DirectoryFileStore.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"

using namespace Varnok;
using namespace Varnok::Devices;

namespace {

struct LookupTest : ::testing::Test {
    Testing::TempFolder folder;
    // Declared before `store`, which takes it to judge the age of cached files.
    Testing::ManualClock clock;
    std::shared_ptr<Local::DirectoryFileStore> store =
        std::make_shared<Local::DirectoryFileStore>(folder.Path(), clock);
    std::shared_ptr<Testing::RecordingLog> log = std::make_shared<Testing::RecordingLog>();
    std::shared_ptr<Services::InlineSettingsProvider> settings = std::make_shared<Services::InlineSettingsProvider>();

    BehaviorDeviatorLookup Lookup() { return BehaviorDeviatorLookup(store, log, settings); }
};

}  // namespace

TEST_F(LookupTest, WholeLinesAreKeysAndTheLaterLineWins) {
    folder.Write("vnk-rdh-common/Kavlo-List.csv", "123\n456\n123");
    folder.Write("vnk-rdh-common/Drissel-LCD-List.csv",
                 "\xEF\xBB\xBF"
                 "77\r\n88 \r\n");
    auto lookup = Lookup();
    // Nothing is loaded until the first question is asked.
    EXPECT_FALSE(lookup.KavloData());
    EXPECT_TRUE(lookup.KavloIgnoreSensorError("123"));
    EXPECT_EQ(*lookup.KavloData(), (BehaviorDeviatorLookup::SerialMap{{"123", 2}, {"456", 1}}));
    EXPECT_FALSE(lookup.KavloIgnoreSensorError("123 "));
    EXPECT_FALSE(lookup.KavloIgnoreSensorError(""));
    EXPECT_FALSE(lookup.KavloIgnoreSensorError(std::nullopt));
    // The byte order mark and the CR are dropped, but a trailing space stays part of the key, so
    // "88 " matches and "88" does not.
    EXPECT_TRUE(lookup.DrisselLCDSupportsAdditionalIndicators("77"));
    EXPECT_TRUE(lookup.DrisselLCDSupportsAdditionalIndicators("88 "));
    EXPECT_FALSE(lookup.DrisselLCDSupportsAdditionalIndicators("88"));
    EXPECT_TRUE(log->Entries().empty());
}

TEST_F(LookupTest, FailedLoadLogsOnceAndIsNotRetried) {
    auto lookup = Lookup();
    EXPECT_FALSE(lookup.KavloIgnoreSensorError("123"));
    // The file exists from here on, yet this lookup remembers its failed load and still answers
    // false.
    folder.Write("vnk-rdh-common/Kavlo-List.csv", "123");
    EXPECT_FALSE(lookup.KavloIgnoreSensorError("123"));
    const auto errors = log->Lines(Services::Model::LogLevel::Error);
    ASSERT_EQ(errors,
              std::vector<std::string>{"File Kavlo-List.csv could not be loaded from S3 bucket vnk-rdh-common"});
    EXPECT_TRUE(log->Entries()[0].Exception);
}

TEST_F(LookupTest, MessageNamesTheConfiguredBucket) {
    settings->Add("VNK.AWS.CommonBucket", "site-lists");
    folder.Write("site-lists/Kavlo-List.csv", "9");
    auto lookup = Lookup();
    EXPECT_TRUE(lookup.KavloIgnoreSensorError("9"));
    EXPECT_FALSE(lookup.DrisselLCDSupportsAdditionalIndicators("9"));
    EXPECT_EQ(log->Lines(Services::Model::LogLevel::Error),
              std::vector<std::string>{"File Drissel-LCD-List.csv could not be loaded from S3 bucket site-lists"});
}

TEST_F(LookupTest, ConcurrentFirstQuestionsLoadOnce) {
    auto lookup = Lookup();
    std::vector<std::thread> threads;
    // No list file exists, so each load would log an error and the number of log entries counts
    // the loads.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&] { lookup.KavloIgnoreSensorError("1"); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(log->Entries().size(), 1u);
}

TEST_F(LookupTest, ListsComeFromTheStoresDayLongCache) {
    folder.Write("vnk-rdh-common/Kavlo-List.csv", "1");
    EXPECT_TRUE(Lookup().KavloIgnoreSensorError("1"));
    folder.Write("vnk-rdh-common/Kavlo-List.csv", "2");
    // Each question goes to a new lookup, so only the store can be holding the old list. It does
    // so at 23 hours; the next step passes 24 hours by one millisecond.
    clock.Advance(23 * 3600 * 1000);
    EXPECT_FALSE(Lookup().KavloIgnoreSensorError("2"));
    clock.Advance(3600 * 1000 + 1);
    EXPECT_TRUE(Lookup().KavloIgnoreSensorError("2"));
}
