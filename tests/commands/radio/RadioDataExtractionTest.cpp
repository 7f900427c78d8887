// The radio's data extraction over a simulated transceiver: its requests in
// order, the first reply missing stopping those after it, and the history's form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/RadioLinkFixture.hpp"
#include "commands/radio/RadioDataExtraction.hpp"
#include "commands/radio/XcvrCommand.hpp"
#include "endpoint/zel/model/MobileConfiguration.hpp"
#include "support/core/TimeZone.hpp"

namespace {

using namespace Varnok::Ostrel::Commands;
using Varnok::Testing::SimulatedTransceiver;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t Endpoint = 65'000'123;
constexpr uint8_t StatusRequest = 0x23, ConfigurationRequest = 0x28, HistoryRequest = 0x24;

class RadioDataExtractionTest : public Varnok::Testing::RadioLink {
protected:
    // The base fixture is built by now, so its port, clock and log can be handed to the command.
    RadioDataExtractionTest() { command.Initialize(Port(), clock, &log); }
    ~RadioDataExtractionTest() override {
        // The simulated radio is detached first, while the command and the fixture it uses still
        // exist.
        radio.Detach();
        command.Dispose();
    }
    // A status, a 15-minute configuration and the first `blocksSent` of five
    // blocks of 24 reads, each where asked for.
    void Answer(bool status, bool configuration, uint8_t blocksSent) {
        // Captures by value, because the responder is called long after Answer's parameters are
        // gone.
        radio.SetResponder([=](const SimulatedTransceiver::TCommand& c) -> std::vector<Bytes> {
            // An empty list is silence, so a request sent to another serial number would show as a
            // missing reply.
            if (c.Serial != Endpoint) return {};
            if (c.Type == StatusRequest && status) {
                Bytes body(12, 0x00);
                body[0] = 0x04;
                body[1] = 0x01;
                return {SimulatedTransceiver::ZelFrame(c.Serial, 0x08, body)};
            }
            if (c.Type == ConfigurationRequest && configuration) {
                Varnok::Communication::Teskar::Zel::Model::MobileConfiguration record;
                record.Interval = 15;
                return {SimulatedTransceiver::ZelFrame(c.Serial, 0x29, record.ToArray())};
            }
            if (c.Type == HistoryRequest) {
                std::vector<Bytes> blocks;
                for (uint8_t n = 0; n < blocksSent; ++n) {
                    // Block n begins n quarters of a day after the first.
                    const uint32_t start = n * 6u * 3600u;
                    Bytes body{n, uint8_t(start), uint8_t(start >> 8), uint8_t(start >> 16), uint8_t(start >> 24)};
                    body.resize(78, 0x00);
                    if (n == 1) body[8] = 0xC0;  // its first read: tamper, reverse flow
                    blocks.push_back(SimulatedTransceiver::ZelFrame(c.Serial, 0x09, body));
                }
                return blocks;
            }
            return {};
        });
    }
    RadioDataExtraction Read() { return RadioDataExtraction::Read(command.XcvrProtocol(), Endpoint, 1); }

    XcvrCommand command;
};

TEST_F(RadioDataExtractionTest, TheFirstReplyMissingStopsTheRequestsAfterIt) {
    struct Case {
        bool status;
        bool configuration;
        uint8_t blocksSent;
        DataExtractionGap gap;
        Bytes requests;
    };
    // Three blocks of five and none at all must give the same gap. The expected list also shows
    // that a failed step is asked once and not repeated.
    const Case cases[] = {
        {false, true, 5, DataExtractionGap::ExtendedStatus, {StatusRequest}},
        {true, false, 5, DataExtractionGap::MobileConfiguration, {StatusRequest, ConfigurationRequest}},
        // A part of the history is never passed off as the whole.
        {true, true, 3, DataExtractionGap::IntervalHistory, {StatusRequest, ConfigurationRequest, HistoryRequest}},
        {true, true, 0, DataExtractionGap::IntervalHistory, {StatusRequest, ConfigurationRequest, HistoryRequest}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "gap " << static_cast<int>(c.gap) << ", blocks sent " << int(c.blocksSent));
        Answer(c.status, c.configuration, c.blocksSent);
        // The fixture's list of requests keeps growing over the cases, so only what follows this
        // count belongs to the current one.
        const auto before = static_cast<std::ptrdiff_t>(RequestTypes().size());
        try {
            (void)Read();
            ADD_FAILURE() << "answered";
        } catch (const DataExtractionIncomplete& incomplete) {
            EXPECT_EQ(incomplete.Gap, c.gap);
        }
        const auto types = RequestTypes();
        EXPECT_EQ(Bytes(types.begin() + before, types.end()), c.requests);
    }
}

TEST_F(RadioDataExtractionTest, TheHistoryIsEveryBlocksReadsInBlockOrderInLocalTime) {
    // Set before the read, because the dates are written in the zone in force at that time.
    Varnok::Testing::ScopedTimeZone zone(Varnok::Testing::CentralEuropeanTime);
    Answer(true, true, 5);
    const auto extraction = Read();
    EXPECT_EQ(RequestTypes(), (Bytes{StatusRequest, ConfigurationRequest, HistoryRequest}));
    EXPECT_EQ(extraction.Interval, 15);
    const auto& history = extraction.History;
    ASSERT_EQ(history.size(), 5u * 24u);

    std::vector<std::string> dates;
    for (const auto& read : history) dates.push_back(read["ReadingDate"].get<std::string>());
    // The first block starts at 0 seconds, which is midnight UTC on 1 January 2000 and 01:00 in
    // this zone. Read 24 opens block 1, six hours later. The last read, number 119, lies 119 x 15
    // minutes = 29 h 45 min after the first.
    EXPECT_EQ(dates.front(), "2000-01-01T01:00:00+01:00");
    EXPECT_EQ(dates[24], "2000-01-01T07:00:00+01:00");
    EXPECT_EQ(dates.back(), "2000-01-02T06:45:00+01:00");
    // Looks for a neighbour that is not later than the one before it; finding none proves that the
    // dates rise strictly, without duplicates. Comparing them as text works because they share one
    // fixed-width form and one offset.
    EXPECT_EQ(std::adjacent_find(dates.begin(), dates.end(), std::greater_equal<>()), dates.end());

    std::vector<std::string> members;
    for (const auto& [key, value] : history[24].items()) members.push_back(key);
    // The order counts as well as the names: ReadingDate stands before RawReading, which an
    // alphabetical object would turn round.
    EXPECT_EQ(members, (std::vector<std::string>{"Consumption", "DeviceError", "FullReading", "Leak", "Programming",
                                                 "ReadingDate", "RawReading", "RawStatus", "ReverseFlow", "Statuses",
                                                 "Tamper", "Valid"}));
    // Two plain strings in braces make a JSON array here, not a key with its value.
    EXPECT_EQ(history[24]["Statuses"], (nlohmann::ordered_json{"tamper", "reverseFlow"}));
    // The last read of block 0 has no flags set, and that gives an empty array, not null.
    EXPECT_EQ(history[23]["Statuses"], nlohmann::ordered_json::array());
}

}  // namespace
