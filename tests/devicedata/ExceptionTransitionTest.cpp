/*
 * Feeds dated status texts and the state stored on a device entry into the calculator and compares
 * the messages it appends with exact JSON. A test stores the active exceptions and their start
 * dates, adds reads or a latest-status message to the batch, then calls Populate. That call
 * appends end, transition, begin and latest messages and writes the new state back to the entry,
 * where the next batch picks it up. The static helpers that split a status and translate older
 * names are tested on their own.
 */
#include "devicedata/exceptions/ExceptionTransitionCalculator.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Exceptions.hpp"
#include "core/services/FixedTimeProvider.hpp"
#include "devicedata/messages/EndpointMessages.hpp"
#include "devicedata/messages/ReadMessages.hpp"
#include "support/core/Utc.hpp"

using namespace Varnok;
using namespace Varnok::Devices;
using namespace Varnok::Devices::Messages;
using Varnok::Devices::Model::DeviceEntry;
using Varnok::Devices::Model::ReadStatus;
using Varnok::Testing::Utc;

namespace {

// The time is fixed at 1 June 2024, which decides which reads lie too far ahead. It is declared
// first because the batch is built from it.
class ExceptionTransitionTest : public ::testing::Test {
protected:
    Services::FixedTimeProvider time{Utc(2024, 6, 1)};
    DeviceEntry entry{Model::DeviceTechnology::Pelagon, Model::DeviceType::Endpoint, "1234"};
    DeviceMessageBatch batch{time};
    ExceptionTransitionCalculator calculator;

    // Clearing the change marks at the end lets a test see only what Populate changed. Without a
    // start text, an ExceptionStarted already on the entry stays there.
    void Store(const std::string& current, const std::optional<std::string>& started = std::nullopt) {
        entry.SetText("CurrentExceptions", current);
        if (started) entry.SetText("ExceptionStarted", *started);
        entry.ResetChanged();
    }
    void AddReads(const std::vector<std::pair<DateTime, std::optional<std::string>>>& statuses) {
        auto message = std::make_shared<DeviceReads>();
        for (const auto& [date, status] : statuses) {
            Read read;
            read.date = date;
            read.status = status;
            read.value = "1";
            message->reads->push_back(read);
        }
        batch.messages.push_back(message);
    }
    // The caller keeps a pointer to the message in the batch, so it can see whether Populate
    // changed it in place.
    std::shared_ptr<EndpointExceptionLatest> AddLatest(const std::string& status) {
        auto latest = std::make_shared<EndpointExceptionLatest>();
        latest->date = Utc(2024, 5, 1);
        latest->status = status;
        batch.messages.push_back(latest);
        return latest;
    }
    void Populate() { calculator.Populate(entry, batch, time); }
    // Every message after the first `skip`, one JSON text per line.
    std::string Appended(std::size_t skip = 1) const {
        // The default skip of 1 leaves out the reads message that the test put in first.
        std::string text;
        for (std::size_t i = skip; i < batch.messages.size(); ++i) text += batch.messages[i]->ToJson().dump() + "\n";
        return text;
    }
};

}  // namespace

TEST_F(ExceptionTransitionTest, EndTransitionAndLatestInOrder) {
    Store("EndpointLeak", R"({"EndpointLeak":"2024-04-01T00:00:00Z"})");
    // The reads come newest first but are taken by date. The leak began before this batch, so its
    // end carries the stored start of 1 April. The tamper begins on 1 May and ends on 2 May, both
    // within the batch, so a single transition message covers it.
    AddReads({{Utc(2024, 5, 2), "NoStatus"}, {Utc(2024, 5, 1), "EndpointLeak|EndpointTamper"}});
    Populate();
    EXPECT_EQ(Appended(),
              R"({"type":"endpoint_exception_end","start_date":"2024-04-01T00:00:00.0000000Z",)"
              R"("date":"2024-05-02T00:00:00.0000000Z","name":"EndpointLeak","value":16})"
              "\n"
              R"({"type":"endpoint_exception_transition","start_date":"2024-05-01T00:00:00.0000000Z",)"
              R"("end_date":"2024-05-02T00:00:00.0000000Z","name":"EndpointTamper","value":2})"
              "\n"
              R"({"type":"endpoint_exception_latest","date":"2024-05-02T00:00:00.0000000Z","status":"","value":0})"
              "\n");
    EXPECT_EQ(entry["CurrentExceptions"], "");
    EXPECT_EQ(entry["ExceptionStarted"], "{}");
}

TEST_F(ExceptionTransitionTest, ActiveExceptionsBeginAndAreRemembered) {
    // Begins list in the order of their slots: a later name takes the slot an ended one freed.
    Store("");
    // Leak and tamper take the first two slots. The leak ends on 2 May, so low battery takes its
    // slot on 3 May and its begin is listed before the tamper's. The last read is one second more
    // than a day ahead of the fixed time and is ignored; otherwise EncoderError would be the
    // latest status.
    AddReads({{Utc(2024, 5, 1), "EndpointLeak|EndpointTamper"},
              {Utc(2024, 5, 2), "EndpointTamper"},
              {Utc(2024, 5, 3), "EndpointTamper|EndpointLowBattery"},
              {Utc(2024, 6, 2, 0, 0, 1), "EncoderError"}});
    Populate();
    EXPECT_EQ(Appended(), R"({"type":"endpoint_exception_transition","start_date":"2024-05-01T00:00:00.0000000Z",)"
                          R"("end_date":"2024-05-02T00:00:00.0000000Z","name":"EndpointLeak","value":16})"
                          "\n"
                          R"({"type":"endpoint_exception_begin","date":"2024-05-03T00:00:00.0000000Z",)"
                          R"("name":"EndpointLowBattery","value":128})"
                          "\n"
                          R"({"type":"endpoint_exception_begin","date":"2024-05-01T00:00:00.0000000Z",)"
                          R"("name":"EndpointTamper","value":2})"
                          "\n"
                          R"({"type":"endpoint_exception_latest","date":"2024-05-03T00:00:00.0000000Z",)"
                          R"("status":"EndpointTamper|EndpointLowBattery","value":130})"
                          "\n");
    // The names keep the order of the read's status, while the JSON object of starts is sorted by
    // name.
    EXPECT_EQ(entry["CurrentExceptions"], "EndpointTamper|EndpointLowBattery");
    EXPECT_EQ(entry["ExceptionStarted"],
              R"({"EndpointLowBattery":"2024-05-03T00:00:00Z","EndpointTamper":"2024-05-01T00:00:00Z"})");

    // The next batch continues: reads up to the last processed date are old; the stored start is used.
    batch.messages.clear();
    entry.SetText("LastReadDateTime", "2024-05-03T00:00:00Z");
    // The read of 3 May has an empty status and would end both exceptions if it counted. Only 4
    // May does: the tamper ends, and low battery, still active, shows up in the latest message
    // alone.
    AddReads({{Utc(2024, 5, 3), ""}, {Utc(2024, 5, 4), "EndpointLowBattery"}});
    Populate();
    EXPECT_EQ(Appended(), R"({"type":"endpoint_exception_end","start_date":"2024-05-01T00:00:00.0000000Z",)"
                          R"("date":"2024-05-04T00:00:00.0000000Z","name":"EndpointTamper","value":2})"
                          "\n"
                          R"({"type":"endpoint_exception_latest","date":"2024-05-04T00:00:00.0000000Z",)"
                          R"("status":"EndpointLowBattery","value":128})"
                          "\n");
}

TEST_F(ExceptionTransitionTest, LatestStatusWithoutReadsIsTranslated) {
    Store("EndpointLeak", R"({"EndpointLeak":"2024-04-01T00:00:00Z","EndpointTamper":"2024-04-02T00:00:00Z"})");
    // Older names are translated, the second "Tamper" and the unknown name drop out, and the value
    // becomes 2 + 16 = 18. This happens in the message itself; nothing is appended.
    const auto latest = AddLatest("Tamper|Leak|Tamper|Unknown");
    Populate();
    EXPECT_EQ(latest->status, "EndpointTamper|EndpointLeak");
    EXPECT_EQ(latest->value, 18);
    EXPECT_EQ(batch.messages.size(), 1u);
    EXPECT_EQ(entry["CurrentExceptions"], "EndpointTamper|EndpointLeak");
}

TEST_F(ExceptionTransitionTest, NoReadsAndNoLatestOnlyPrunesTheStarts) {
    Store("EndpointLeak", R"({"EndpointTamper":"2024-04-02T00:00:00Z","EndpointLeak":"2024-04-01T00:00:00Z"})");
    // Two days ahead of the fixed time, this read does not count. The tamper start is dropped
    // because that name is not among the current exceptions.
    AddReads({{Utc(2024, 6, 3), "EndpointTamper"}});
    Populate();
    EXPECT_EQ(batch.messages.size(), 1u);
    const auto changed = entry.ChangedParameters();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed.at("ExceptionStarted"), R"({"EndpointLeak":"2024-04-01T00:00:00Z"})");
}

TEST_F(ExceptionTransitionTest, LatestMessageKeptOrOverridden) {
    Store("");
    AddReads({{Utc(2024, 5, 1), "EndpointLeak"}});
    const auto existing = AddLatest("Tamper");
    Populate();
    // With the override off, a latest message already in the batch keeps even its untranslated
    // text, and the state comes from the reads.
    EXPECT_EQ(existing->status, "Tamper");
    EXPECT_EQ(batch.messages[1], existing);
    EXPECT_EQ(entry["CurrentExceptions"], "EndpointLeak");

    // Takes the batch back to the reads and the earlier latest message. The start dates have to be
    // removed separately, since Store leaves them alone when it is given none.
    batch.messages.erase(batch.messages.begin() + 2, batch.messages.end());
    Store("");
    entry.RemoveParameter("ExceptionStarted");
    calculator.OverrideLatestException = true;
    Populate();
    ASSERT_EQ(batch.messages.size(), 3u);
    // The leak comes from the read and the tamper from the translated text of the earlier latest
    // message, so the value is 16 + 2 = 18.
    EXPECT_EQ(batch.messages[2]->ToJson().dump(),
              R"({"type":"endpoint_exception_latest","date":"2024-05-01T00:00:00.0000000Z",)"
              R"("status":"EndpointLeak|EndpointTamper","value":18})");
    EXPECT_EQ(entry["CurrentExceptions"], "EndpointLeak|EndpointTamper");
}

TEST_F(ExceptionTransitionTest, BadStoredStateOrReadsFailBeforeAnyMessage) {
    // The three texts are broken JSON, JSON that is not an object, and an object whose value is
    // not a date.
    for (const std::string started : {"{not json", "[1,2]", R"({"EndpointLeak":"yesterday"})"}) {
        Store("EndpointLeak", started);
        batch.messages.clear();
        AddReads({{Utc(2024, 5, 1), ""}});
        EXPECT_THROW(Populate(), FormatException) << started;
        EXPECT_EQ(batch.messages.size(), 1u);
        EXPECT_TRUE(entry.GetChangedParameters().empty());
    }
    // The valid reads message of the last round is still in the batch ahead of the broken one, and
    // even so no change may reach the entry.
    Store("EndpointLeak", "");
    auto broken = std::make_shared<DeviceReads>();
    broken->reads.reset();
    batch.messages.push_back(broken);
    EXPECT_THROW(Populate(), ArgumentNullException);
    EXPECT_TRUE(entry.GetChangedParameters().empty());
}

TEST(ExceptionTransition, ConvertStatusToExceptions) {
    // Empty pieces and "NoStatus" drop out, while order and repeats are kept, so "A" appears
    // twice.
    EXPECT_EQ(ExceptionTransitionCalculator::ConvertStatusToExceptions("NoStatus|A||B|A|"),
              (std::vector<std::string>{"A", "B", "A"}));
    EXPECT_TRUE(ExceptionTransitionCalculator::ConvertStatusToExceptions("").empty());
}

TEST(ExceptionTransition, TranslateLegacyStatus) {
    // An older name does not simply gain a prefix: "EncoderTamper" becomes EncoderMagneticTamper,
    // and two names lead to EncoderTemperature. The text "18" is read as the flags 16 and 2
    // together.
    const std::pair<const char*, std::optional<ReadStatus>> cases[] = {
        {"CoverRemoval", ReadStatus::EndpointCoverRemoval},
        {"ExceedingMaxFlow", ReadStatus::EncoderExceedingMaxFlow},
        {"EncoderRemoval", ReadStatus::EncoderRemoval},
        {"LowBattery", ReadStatus::EndpointLowBattery},
        {"MagneticTamper", ReadStatus::EndpointMagneticTamper},
        {"EncoderProgramAlarm", ReadStatus::EncoderProgrammed},
        {"EncoderError", ReadStatus::EncoderError},
        {"Programmed", ReadStatus::EndpointProgrammed},
        {"NoUsage", ReadStatus::EndpointNoUsage},
        {"Leak", ReadStatus::EndpointLeak},
        {"EncoderSensorError", ReadStatus::EncoderSensorError},
        {"EncoderLowTemperature", ReadStatus::EncoderTemperature},
        {"EncoderEmptyPipe", ReadStatus::EncoderEmptyPipe},
        {"EncoderTemperature", ReadStatus::EncoderTemperature},
        {"IndexChanged", ReadStatus::EndpointReadingChanged},
        {"Tamper", ReadStatus::EndpointTamper},
        {"ReverseFlow", ReadStatus::EndpointReverseFlow},
        {"EncoderEndOfLife", ReadStatus::EncoderEndOfLife},
        {"EncoderTamper", ReadStatus::EncoderMagneticTamper},
        // Older names compare exactly; flag names and numbers parse without regard to case.
        {"leak", std::nullopt},
        {"endpointleak", ReadStatus::EndpointLeak},
        {"MeterTemperatureSensorError", ReadStatus::MeterTemperatureSensorError},
        {"18", ReadStatus::EndpointTamper | ReadStatus::EndpointLeak},
        {"Nonsense", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, flag] : cases)
        EXPECT_EQ(ExceptionTransitionCalculator::TranslateLegacyStatus(name), flag) << name;
}
