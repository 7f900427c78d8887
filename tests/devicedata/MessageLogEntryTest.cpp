/*
 * Checks the text forms a message log entry takes: the hash of its message, its time as a string
 * and its JSON. The time is stored as text and parsed when a date is asked for, so a bad time can
 * fail in two places. The last two tests cover the collection around the entries and an exception
 * that formats its own message.
 */
#include <gtest/gtest.h>

#include "core/Exceptions.hpp"
#include "devicedata/log/MessageLogEntry.hpp"
#include "devicedata/settings/SkipProcessingException.hpp"
#include "support/core/Utc.hpp"

using namespace Varnok;
using namespace Varnok::Devices::Model;

TEST(MessageLogEntry, SignatureIsDashedUpperCaseMd5OfAsciiMessage) {
    MessageLogEntry entry;
    entry.Message = "abc";
    EXPECT_EQ(entry.Signature(), "90-01-50-98-3C-D2-4F-B0-D6-96-3F-7D-28-E1-7F-72");
    // Id, time and types are set here and unset above, so equal signatures show that the message
    // alone is hashed.
    MessageLogEntry other("x", std::string("2020-01-01T00:00:00Z"), "abc", "m", "t");
    EXPECT_EQ(other.Signature(), entry.Signature());
    // Characters outside ASCII count as "?" each.
    MessageLogEntry accented, questioned;
    accented.Message = "a\xC3\xA9z";
    questioned.Message = "a?z";
    EXPECT_EQ(accented.Signature(), questioned.Signature());
    // An unset message is an error, not an empty text to hash.
    EXPECT_THROW(MessageLogEntry().Signature(), ArgumentNullException);
}

TEST(MessageLogEntry, DateTimestampIsRoundTripTextAndParsesBack) {
    const auto when = Testing::Utc(2024, 5, 6, 7, 8, 9);
    MessageLogEntry entry("dev", when, "body", "Batch", "QueueMessage");
    EXPECT_EQ(entry.Timestamp, "2024-05-06T07:08:09.0000000Z");
    EXPECT_EQ(entry.ToString(),
              R"({"Id":"dev","Timestamp":"2024-05-06T07:08:09.0000000Z","Message":"body","MessageType":"Batch",)"
              R"("Type":"QueueMessage"})");
    EXPECT_EQ(MessageLogEntry().ToString(),
              R"({"Id":null,"Timestamp":null,"Message":null,"MessageType":null,"Type":null})");
}

TEST(MessageLogEntry, TimestampThatIsNoDateFails) {
    // The constructor parses a text time at once, while a default entry fails only when
    // MessageDate is called.
    EXPECT_THROW(MessageLogEntry("d", std::string("not a date"), "m", "t", "t"), InvalidOperationException);
    MessageLogEntry later;
    EXPECT_THROW(later.MessageDate(), InvalidOperationException);
    later.Timestamp = "2024-05-06";
    EXPECT_EQ(later.MessageDate().Year(), 2024);
}

TEST(MessageLogEntryCollection, HoldsTheListAndCountsIt) {
    auto list = std::make_shared<MessageLogEntryCollection::List>(2);
    MessageLogEntryCollection collection(list);
    EXPECT_EQ(collection.Total, 2);
    // The collection shares the caller's list, so an entry appended through the outer pointer
    // shows up in it.
    list->emplace_back();
    EXPECT_EQ(collection.MessageLogs().size(), 3u);
    EXPECT_EQ(MessageLogEntryCollection().Total, 0);
}

TEST(SkipProcessingException, FillsNumberedPlaceholders) {
    const std::array<FormatArg, 2> args{FormatArg(std::string("dev")), FormatArg(std::int64_t{7})};
    EXPECT_STREQ(Devices::SkipProcessingException("skip {0} at {1}", args).what(), "skip dev at 7");
}
