/*
 * Turns meter counts into flows and checks the amounts, time spans and estimates that result. A
 * test may store a remembered read on the entry, adds reads to the batch and calls Populate, which
 * filters the reads, takes them in date order and subtracts each count from the one after it. Gaps
 * longer than the entry's aggregation period can be split into estimated flows. The results are
 * appended to the batch as flow messages, and the last accepted read becomes the remembered one
 * for the next run.
 */
#include "devicedata/flows/DeviceFlowCalculator.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Exceptions.hpp"
#include "core/services/FixedTimeProvider.hpp"
#include "core/services/InlineSettingsProvider.hpp"
#include "support/core/RecordingLog.hpp"
#include "support/core/Utc.hpp"

using namespace Varnok;
using namespace Varnok::Devices;
using namespace Varnok::Devices::Messages;
using Varnok::Devices::Model::DeviceEntry;
using Varnok::Testing::Utc;

namespace {

// The defaults give a read that is accepted: type "F" with an empty status. Passing std::nullopt
// instead leaves the status absent, which is a different input from empty text.
Read MakeRead(DateTime date, std::string value, std::string type = "F", std::optional<std::string> status = "") {
    Read read;
    read.date = date;
    read.value = std::move(value);
    read.type = std::move(type);
    read.status = std::move(status);
    return read;
}

class FlowCalculatorTest : public ::testing::Test {
protected:
    Services::FixedTimeProvider time{Utc(2024, 6, 1)};
    Testing::RecordingLog log;
    Services::InlineSettingsProvider settings;
    DeviceEntry entry{Model::DeviceTechnology::Pelagon, Model::DeviceType::Endpoint, "1234"};
    DeviceMessageBatch batch{time};

    // The change marks are cleared so that a test can tell whether Populate moved the remembered
    // read.
    void Remember(const std::string& value, const std::string& date) {
        entry.SetText("LastRead", value);
        entry.SetText("LastReadDateTime", date);
        entry.ResetChanged();
    }
    void AddReads(std::vector<Read> reads) {
        auto message = std::make_shared<DeviceReads>();
        message->reads = std::move(reads);
        batch.messages.push_back(message);
    }
    // A new calculator for each run means that settings added between two runs take effect in the
    // second.
    void Populate() {
        DeviceFlowCalculator calculator(log, settings);
        calculator.Populate(entry, batch, time);
    }
    // The cast gives null for other kinds of message, so the input reads in the same batch are
    // passed over.
    std::vector<std::shared_ptr<DeviceFlows>> FlowMessages() const {
        std::vector<std::shared_ptr<DeviceFlows>> found;
        for (const auto& message : batch.messages)
            if (auto flows = std::dynamic_pointer_cast<DeviceFlows>(message)) found.push_back(flows);
        return found;
    }
    // Joins the flows across messages in batch order, which lets a test ignore how they were split
    // up.
    std::vector<Flow> AllFlows() const {
        std::vector<Flow> all;
        for (const auto& message : FlowMessages())
            all.insert(all.end(), message->flows->begin(), message->flows->end());
        return all;
    }
    std::string FlowsJson() const {
        Json array = Json::array();
        for (const auto& flow : AllFlows()) {
            Json out = Json::object();
            flow.Write(out);
            array.push_back(out);
        }
        return array.dump();
    }
};

}  // namespace

TEST_F(FlowCalculatorTest, SimpleFlowsAreChunkedByTwentyFourAndRemembered) {
    Remember("1000", "2024-05-01T00:00:00.0000000Z");
    std::vector<Read> reads;
    // The counts rise by 7 an hour from 1007 to 1210, and the last read falls 30 hours after 2
    // May, at 06:00 on 3 May. Each read gives one flow, even the first, which lies 25 hours after
    // the remembered read, so 30 flows fill one message of 24 and another of 6.
    for (int i = 1; i <= 30; ++i)
        reads.push_back(MakeRead(Utc(2024, 5, 2).AddHours(i), std::to_string(1000 + i * 7), "I"));
    AddReads(std::move(reads));
    Populate();

    const auto messages = FlowMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]->flows->size(), 24u);
    EXPECT_EQ(messages[1]->flows->size(), 6u);
    const auto flows = AllFlows();
    EXPECT_EQ(flows.front().from_date, Utc(2024, 5, 1));
    EXPECT_EQ(flows.front().pulse_delta, 7);
    EXPECT_EQ(flows.front().start_pulse_count, 1000);
    EXPECT_EQ(flows.back().total_pulse_count, 1210);
    EXPECT_EQ(entry["LastRead"], "1210");
    EXPECT_EQ(entry["LastReadDateTime"], "2024-05-03T06:00:00.0000000Z");
    EXPECT_EQ(entry.ChangedParameters().size(), 2u);
}

TEST_F(FlowCalculatorTest, FirstReadWithoutRememberedReadIsOnlyATotal) {
    // The later read is passed first, yet the flows come out by date. With nothing remembered, 70
    // has no earlier count to subtract, so its flow has neither a start nor a delta. A flow's end
    // is the read's time less one second, here 08:59:59 for 09:00, so that it does not touch the
    // start of the next.
    AddReads({MakeRead(Utc(2024, 5, 2, 10), "77", "F", std::nullopt), MakeRead(Utc(2024, 5, 2, 9), "70", "F")});
    Populate();
    EXPECT_EQ(FlowsJson(),
              R"([{"date_read":"2024-05-02T08:59:59.0000000Z","total_pulse_count":70,"estimated":false,"type":"F"},)"
              R"({"from_date":"2024-05-02T09:00:00.0000000Z","date_read":"2024-05-02T09:59:59.0000000Z",)"
              R"("pulse_delta":7,"start_pulse_count":70,"total_pulse_count":77,"estimated":false,"type":"F"}])");
    // The read without status now carries the empty text, in the batch too.
    EXPECT_EQ(std::dynamic_pointer_cast<DeviceReads>(batch.messages[0])->reads->at(0).status, "");
}

TEST_F(FlowCalculatorTest, TimeFittedEstimatesAcrossGaps) {
    entry.SetText("AggregationPeriod", "3600");
    Remember("100", "2024-05-01T00:30:00.0000000Z");
    // The first gap is 105 minutes with 75 pulses and is cut at whole hours. By 01:00, 30 minutes
    // give 75 * 30 / 105 = 21.4, so the total is 121; by 02:00, 90 minutes give 64.3, so it is
    // 164; the last piece ends on the real count of 175. The next gaps, of 60 and 30 minutes, are
    // not longer than the period and stay whole, even though the first of them crosses an hour.
    AddReads({MakeRead(Utc(2024, 5, 1, 2, 15), "175"), MakeRead(Utc(2024, 5, 1, 3, 15), "190"),
              MakeRead(Utc(2024, 5, 1, 3, 45), "200")});
    Populate();
    EXPECT_EQ(FlowsJson(),
              R"([{"from_date":"2024-05-01T00:30:00.0000000Z","date_read":"2024-05-01T00:59:59.0000000Z",)"
              R"("pulse_delta":21,"start_pulse_count":100,"total_pulse_count":121,"estimated":true,"type":"F"},)"
              R"({"from_date":"2024-05-01T01:00:00.0000000Z","date_read":"2024-05-01T01:59:59.0000000Z",)"
              R"("pulse_delta":43,"start_pulse_count":121,"total_pulse_count":164,"estimated":true,"type":"F"},)"
              R"({"from_date":"2024-05-01T02:00:00.0000000Z","date_read":"2024-05-01T02:14:59.0000000Z",)"
              R"("pulse_delta":11,"start_pulse_count":164,"total_pulse_count":175,"estimated":true,"type":"F"},)"
              R"({"from_date":"2024-05-01T02:15:00.0000000Z","date_read":"2024-05-01T03:14:59.0000000Z",)"
              R"("pulse_delta":15,"start_pulse_count":175,"total_pulse_count":190,"estimated":false,"type":"F"},)"
              R"({"from_date":"2024-05-01T03:15:00.0000000Z","date_read":"2024-05-01T03:44:59.0000000Z",)"
              R"("pulse_delta":10,"start_pulse_count":190,"total_pulse_count":200,"estimated":false,"type":"F"}])");
}

TEST_F(FlowCalculatorTest, TimeFittedEstimateRollsOverWithTheDials) {
    entry.SetText("AggregationPeriod", "3600");
    entry.SetText("Dials", "4");
    Remember("9990", "2024-05-01T00:00:00Z");
    // Four dials wrap at 10000, so going from 9990 to 20 is a rise of 30, or 10 for each of the
    // three hours. The first total is 10000, which the dials show as 0.
    AddReads({MakeRead(Utc(2024, 5, 1, 3), "20")});
    Populate();
    std::vector<std::int32_t> totals, deltas;
    for (const auto& flow : AllFlows()) {
        totals.push_back(flow.total_pulse_count);
        deltas.push_back(*flow.pulse_delta);
    }
    EXPECT_EQ(totals, (std::vector<std::int32_t>{0, 10, 20}));
    EXPECT_EQ(deltas, (std::vector<std::int32_t>{10, 10, 10}));
}

TEST_F(FlowCalculatorTest, PlainEstimatesSpreadTheRestOverTheLastPeriods) {
    settings.Add("VNK.DeviceFlowCalculator.DisableTimeFitting", "true");
    entry.SetText("AggregationPeriod", "3600");
    Remember("100", "2024-05-01T00:00:00Z");
    // The rise is 31 over three periods. Whole division gives 10 for each, and the 1 left over
    // goes to the last, which makes the totals 110, 120 and 131.
    AddReads({MakeRead(Utc(2024, 5, 1, 3), "131")});
    Populate();
    EXPECT_EQ(FlowsJson(),
              R"([{"from_date":"2024-05-01T00:00:00.0000000Z","date_read":"2024-05-01T00:59:59.0000000Z",)"
              R"("pulse_delta":10,"start_pulse_count":100,"total_pulse_count":110,"estimated":true,"type":"F"},)"
              R"({"from_date":"2024-05-01T01:00:00.0000000Z","date_read":"2024-05-01T01:59:59.0000000Z",)"
              R"("pulse_delta":10,"start_pulse_count":110,"total_pulse_count":120,"estimated":true,"type":"F"},)"
              R"({"from_date":"2024-05-01T02:00:00.0000000Z","date_read":"2024-05-01T02:59:59.0000000Z",)"
              R"("pulse_delta":11,"start_pulse_count":120,"total_pulse_count":131,"estimated":true,"type":"F"}])");
}

TEST_F(FlowCalculatorTest, GapsThatGiveOneSimpleFlow) {
    struct Case {
        std::string Period;
        DateTime Read;
        std::int32_t Delta;
    };
    // A year or more; exactly one period later; a negative period (no estimate and no endless walk back; every
    // delta exceeds three such periods).
    const Case cases[] = {
        {"3600", Utc(2024, 5, 2), 50}, {"3600", Utc(2023, 5, 1, 1), 50}, {"-3600", Utc(2023, 5, 1, 5), 0}};
    for (const auto& c : cases) {
        // Each round needs a clean batch, or the flows of the round before would be counted too.
        // The remembered read is set again for the same reason: an accepted read replaces it.
        batch.messages.clear();
        entry.SetText("AggregationPeriod", c.Period);
        Remember("100", "2023-05-01T00:00:00Z");
        AddReads({MakeRead(c.Read, "150")});
        Populate();
        const auto flows = AllFlows();
        ASSERT_EQ(flows.size(), 1u) << c.Period << " " << c.Read.ToIsoString();
        EXPECT_FALSE(flows[0].estimated);
        // The count rises by 50 in all three cases. With the negative period the flow is still
        // reported, but its delta is 0.
        EXPECT_EQ(flows[0].pulse_delta, c.Delta);
    }
}

TEST_F(FlowCalculatorTest, ReadsThatGiveNoFlow) {
    struct Case {
        const char* Why;
        Read Item;
    };
    // The fixed time of 1 June 2024 sets the limits: a read may lie up to a day ahead, and three
    // years back is 1 June 2021. A read dated exactly like the remembered one is refused as well.
    // In a joined status, one bad name is enough to refuse the read.
    const Case cases[] = {
        {"not a number", MakeRead(Utc(2024, 5, 2), "12a")},
        {"more than a day ahead", MakeRead(Utc(2024, 6, 2, 0, 0, 1), "200")},
        {"older than three years", MakeRead(Utc(2021, 5, 31), "200")},
        {"not later than the remembered read", MakeRead(Utc(2021, 6, 5), "200")},
        {"tamper", MakeRead(Utc(2024, 5, 2), "200", "F", "EndpointLeak|EndpointTamper")},
        {"data corruption", MakeRead(Utc(2024, 5, 2), "200", "F", "EndpointDataCorruption")},
        {"encoder error", MakeRead(Utc(2024, 5, 2), "200", "I", "EncoderError")},
        {"reading missed", MakeRead(Utc(2024, 5, 2), "200", "F", "EndpointReadingMissed")},
    };
    for (const auto& c : cases) {
        batch.messages.clear();
        log.Clear();
        Remember("100", "2021-06-05T00:00:00Z");
        AddReads({c.Item});
        Populate();
        EXPECT_TRUE(FlowMessages().empty()) << c.Why;
        EXPECT_TRUE(entry.GetChangedParameters().empty()) << c.Why;
        // The log is cleared in each round, so this also proves that the message is written
        // exactly once.
        EXPECT_EQ(log.DebugLines(),
                  std::vector<std::string>{"Pelagon.Endpoint.1234 did not populate any flow from provided message"})
            << c.Why;
    }
}

TEST_F(FlowCalculatorTest, AcceptanceEdges) {
    // "M" reads pass whatever their status; reads of one date are each tested against the remembered read.
    settings.Add("VNK.DeviceFlowCalculator.YearsPriorToAccept", "not a number");
    Remember("100", "2024-05-01T00:00:00Z");
    // The first two reads share a date, and both pass because neither is tested against the other.
    AddReads({MakeRead(Utc(2024, 5, 2), "110", "M", "EndpointTamper"), MakeRead(Utc(2024, 5, 2), "120", "M"),
              MakeRead(Utc(2021, 5, 31), "1", "M")});
    Populate();
    const auto flows = AllFlows();
    ASSERT_EQ(flows.size(), 2u);
    EXPECT_EQ(flows[1].from_date, Utc(2024, 5, 2));
    // Two reads at the same moment leave a gap of zero, and the end still moves back by one
    // second, so this flow ends just before it starts. Its delta is 120 - 110 = 10.
    EXPECT_EQ(flows[1].date_read, Utc(2024, 5, 1, 23, 59, 59));
    EXPECT_EQ(flows[1].pulse_delta, 10);

    // With the age test off, an old read counts.
    settings.Add("VNK.DeviceFlowCalculator.YearsPriorToAccept", "0");
    batch.messages.clear();
    Remember("100", "2001-01-01T00:00:00Z");
    // This read is over 23 years old at the fixed time, far past the usual three-year limit, but
    // it is later than the remembered read and so gives a flow.
    AddReads({MakeRead(Utc(2001, 1, 2), "101", "I")});
    Populate();
    EXPECT_EQ(AllFlows().size(), 1u);
}

TEST_F(FlowCalculatorTest, ReadsRecordWithoutListFailsBeforeAnyChange) {
    AddReads({MakeRead(Utc(2024, 5, 2), "110")});
    auto broken = std::make_shared<DeviceReads>();
    broken->reads.reset();
    // The broken record follows a good one, so a failure found only while flows were being added
    // would already have changed the batch or the entry.
    batch.messages.push_back(broken);
    EXPECT_THROW(Populate(), ArgumentNullException);
    EXPECT_EQ(batch.messages.size(), 2u);
    EXPECT_TRUE(entry.GetChangedParameters().empty());
}

TEST_F(FlowCalculatorTest, CountsBeyondThirtyTwoBitsSaturateInsteadOfWrapping) {
    Remember("-2147483648", "2024-05-01T00:00:00Z");
    AddReads({MakeRead(Utc(2024, 5, 2), "2147483647", "I")});
    Populate();
    ASSERT_EQ(AllFlows().size(), 1u);
    // The true difference is 4294967295, which does not fit; wrapped to 32 bits it would read as
    // -1. The result stops at the largest value instead.
    EXPECT_EQ(AllFlows()[0].pulse_delta, 2147483647);
}
