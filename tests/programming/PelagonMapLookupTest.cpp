// The registry of newer-platform read sets: the request bytes of each set, the
// order a read sends them in, the valve status of the forced-read update and
// the screens of the meter's screen table.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/ByteArrayExtensions.hpp"
#include "core/services/FixedTimeProvider.hpp"
#include "errors/ForwardErrorException.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/model/QuorinProcessVariablesModel.hpp"
#include "platform/protocol/PelagonPacket.hpp"
#include "programming/mapping/PelagonMapLookup.hpp"
#include "programming/mapping/ScreenParameterMapper.hpp"
#include "sim/platform/KeyModelPackets.hpp"
#include "support/core/Utc.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using Varnok::Ostrel::Mapping::PelagonMapLookup;
using Varnok::Ostrel::Mapping::ScreenParameterMapper;
using Varnok::Ostrel::Model::SingleDeviceParameter;
using Varnok::Ostrel::ViewModel::ReadResponse;
using Varnok::Testing::ReceivedPacket;
using Varnok::Testing::ReceivedParameter;
using ReadTypes = PelagonMapLookup::ReadTypes;
using Bytes = std::vector<uint8_t>;

namespace {

// Records each request and answers from a script; none once it runs out.
class ScriptedSession final : public IPacketSession {
public:
    // Kept as spaced hex text, the same form RequestOf gives, so a recorded request can be
    // compared directly with one built from a set.
    std::vector<std::string> sent;
    // Consumed from the front, one per Receive, so a test queues its replies in the order the sets
    // are sent.
    std::deque<std::shared_ptr<PelagonPacket>> replies;

    // The packet is built and recorded at once, before any reply is asked for, so a request that
    // gets no answer still counts in sent.
    void Send(const PelagonPacketBuilder& packet) override {
        sent.push_back(ByteArrayExtensions::ToHexString(packet.Build(), ' '));
    }
    std::shared_ptr<PelagonPacket> Receive() override {
        // A null pointer stands for no reply. It differs from EmptyReply, which is a real packet
        // without parameters and lets the read go on to the next set.
        if (replies.empty()) return nullptr;
        auto reply = replies.front();
        replies.pop_front();
        return reply;
    }
    // The handler is dropped and never called, so Receive is the one way a scripted reply reaches
    // the code under test.
    PacketToken AddPacketReceived(PacketReceivedHandler) override { return 0; }
    void RemovePacketReceived(PacketToken) override {}
    void Dispose() override {}
};

std::shared_ptr<PelagonPacket> EmptyReply() {
    return ReceivedPacket([](PelagonPacketBuilder&) {});
}

// Builds a fresh request from the set without a session, which lets tests check the bytes of a set
// or predict what a read will send.
std::string RequestOf(const PelagonMapLookup::MapperPtr& set) {
    return ByteArrayExtensions::ToHexString(set->BuildRequest()->Build(), ' ');
}

// A fixed clock keeps the lookups built here independent of the time at which the tests run.
const Services::FixedTimeProvider Now(Testing::Utc(2024, 3, 1, 12, 0, 0));

// A parameter without a name yields an empty string instead of being skipped, so positions in the
// result match those in the response.
std::vector<std::string> Names(const ReadResponse& response) {
    std::vector<std::string> names;
    for (const auto& parameter : response.Parameters()) names.push_back(parameter->Name.value_or(""));
    return names;
}

const char* const EndpointRequest =
    "A5 0F 68 A0 1C 00 00 00 14 00 00 00 20 00 00 00 2A 00 00 00 08 00 00 00 09 00 00 00 0A 00 00 00 0B 00 00 00 15 "
    "01 00 00 0B 01 00 00 05 01 00 00 06 01 00 00 07 01 00 00 0E 01 00 00 09 01 00 00 30 01 00 00 26 01 00 00 17 00 "
    "00 00 07 07 00 00 00 07 00 00 04 02 00 00 00 02 00 00 44 00 00 00 05 00 00 00 03 02 00 00 F6 24 88 90";
const char* const MeterRequest =
    "A5 0F 60 A0 3E 00 00 00 43 00 00 00 01 0F 00 00 03 0F 00 00 3C 00 00 00 31 00 00 00 0C 10 00 00 39 00 00 00 05 "
    "1A 00 00 04 1A 00 00 30 00 00 00 38 00 00 00 A0 00 00 00 A1 00 00 00 A4 00 00 00 A5 00 00 00 1C 00 00 00 23 09 "
    "00 00 17 00 00 00 88 0C 00 00 45 00 00 00 0A 00 00 00 0B 00 00 00 D1 34 5C FA";

}  // namespace

TEST(PelagonMapLookup, EachSetIsOneRequestOfItsKeysInRegistrationOrder) {
    const PelagonMapLookup lookup(Now);
    const auto* endpoint = lookup.GetMapper(0x0600, ReadTypes::Initial);
    ASSERT_NE(endpoint, nullptr);
    // Stops the test before at(0) if the count is wrong.
    ASSERT_EQ(endpoint->size(), 1u);
    EXPECT_EQ(RequestOf(endpoint->at(0)), EndpointRequest);

    const auto* meter = lookup.GetMapper(0x0700, ReadTypes::Initial);
    ASSERT_NE(meter, nullptr);
    // The third entry pins just its first eight bytes. In spaced hex each byte takes three
    // characters, so substr(24) skips those eight and borrows the rest from the request itself.
    // The other entries are compared in full.
    const std::vector<std::string> expected{
        MeterRequest,
        "A5 0F 08 A0 08 00 00 00 7C 73 07 28",
        "A5 0F 08 A0 09 00 00 00 " + RequestOf(meter->at(2)).substr(24),
        "A5 0F 0A A0 12 03 02 00 01 00 1E 89 85 1F",
        "A5 0F 0D A0 01 0E 05 00 05 00 00 15 00 66 03 8B BE",
    };
    ASSERT_EQ(meter->size(), expected.size());
    // The failure message adds 3 to the index, so a mismatch in the first meter request is
    // reported as set 3 and one in the last as set 7.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(RequestOf(meter->at(i)), expected[i]) << "set " << i + 3;
}

TEST(PelagonMapLookup, ProductCodesAndReadTypesSelectTheirSets) {
    const PelagonMapLookup lookup(Now);
    struct Row {
        uint32_t code;
        ReadTypes type;
        std::size_t sets;  // 0: none registered
    };
    // The rows also cover near misses. 0x0701 lies between two registered codes, so codes are not
    // matched as a range. 0x10600 has the same low 16 bits as 0x0600, so a lookup that cut the
    // code to 16 bits would wrongly find the endpoint set. 0x0700 has sets for one read type and
    // none for the other.
    const Row rows[] = {
        {0x0600, ReadTypes::Initial, 1},  {0x0603, ReadTypes::Initial, 1},
        {0x0D00, ReadTypes::Initial, 1},  {0x0601, ReadTypes::ForceReadUpdate, 1},
        {0x0700, ReadTypes::Initial, 5},  {0x0702, ReadTypes::Initial, 5},
        {0x0703, ReadTypes::Initial, 5},  {0x0700, ReadTypes::ForceReadUpdate, 0},
        {0x0701, ReadTypes::Initial, 0},  {0x0500, ReadTypes::Initial, 0},
        {0x10600, ReadTypes::Initial, 0},
    };
    for (const auto& row : rows) {
        // The trace prints the code in decimal, so a failure for 0x0700 shows as 1792.
        SCOPED_TRACE(row.code);
        const auto* sets = lookup.GetMapper(row.code, row.type);
        // A null result is counted as zero sets, which lets one comparison cover both registered
        // and unregistered codes.
        EXPECT_EQ(sets == nullptr ? 0u : sets->size(), row.sets);
    }
    // One endpoint set serves every endpoint code.
    EXPECT_EQ(lookup.GetMapper(0x0600, ReadTypes::Initial)->at(0), lookup.GetMapper(0x0D00, ReadTypes::Initial)->at(0));
}

TEST(PelagonMapLookup, ACodeWithoutSetsIsNotSupportedAndSendsNothing) {
    ScriptedSession session;
    ReadResponse response;
    try {
        PelagonMapLookup::Instance().MappedRead(session, 0x0701, response, ReadTypes::Initial);
        // Reached when no exception was thrown. FAIL records the failure and returns from the
        // test, so the checks below are skipped.
        FAIL() << "read";
    } catch (const Ostrel::Domain::Communication::ForwardErrorException& e) {
        EXPECT_EQ(e.Error.Code, "DI-135");
    }
    // The error has to come before the first Send. A read that sent something and then failed
    // would pass the check on the code but not this one.
    EXPECT_TRUE(session.sent.empty());
}

TEST(PelagonMapLookup, AMeterReadSendsItsFiveSetsInOrderAndNamesTheMeterAfterTheFirst) {
    const PelagonMapLookup lookup(Now);
    ScriptedSession session;
    // One reply for each of the five sets, in sending order. The third carries nothing, which
    // shows that an empty answer does not end the read.
    session.replies = {
        ReceivedPacket([](PelagonPacketBuilder& b) {
            b.Parameters.Add(PelagonCoreKey::MeterIDStringPrimary, Bytes{'K', '1', 0});
        }),
        ReceivedPacket([](PelagonPacketBuilder& b) {
            b.Parameters.Add(PelagonCoreKey::FirmwareVersion, Bytes{2, 4, 0x11, 0x00});
        }),
        EmptyReply(),
        ReceivedPacket([](PelagonPacketBuilder& b) {
            b.Parameters.Add(PelagonExtendedKey::MbusReport, Bytes{0x01, 0x01, 0x01});
        }),
        // Screens 8 and 5: shown in catalogue order, the event counter (27) dropped.
        ReceivedPacket([](PelagonPacketBuilder& b) {
            b.Parameters.Add(PelagonExtendedKey::TableReadResponse, Bytes{5, 0, 0, 2, 0, 1, 8, 27, 5});
        }),
    };
    ReadResponse response;
    lookup.MappedRead(session, 0x0700, response, ReadTypes::Initial);
    ASSERT_EQ(session.sent.size(), 5u);
    const auto* sets = lookup.GetMapper(0x0700, ReadTypes::Initial);
    // The expected requests come from the same lookup that did the read, so this checks the order
    // and completeness of the sending. The bytes themselves are pinned in the first test.
    for (std::size_t i = 0; i < sets->size(); ++i) EXPECT_EQ(session.sent[i], RequestOf(sets->at(i)));
    EXPECT_EQ(response.Device, "Kavlo G2");
    const auto names = Names(response);
    // Guards front() and the step back of three from the end. The names between the first and the
    // last three are left open.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names.front(), "Kavlo.Parameter.Serial-Number");
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"Device.Parameter.Firmware-Version", "Kavlo.Parameter.Endpoint-Type",
                                        "Kavlo.Parameter.Screens"}));
    const auto* screens = dynamic_cast<const SingleDeviceParameter*>(response.Parameters().back().get());
    ASSERT_NE(screens, nullptr);
    // The table lists 8, 27, 5. Screen 5 is shown before 8 whatever their order in the table, and
    // 27 is left out because no reply in this script carried the process variables that would
    // allow it.
    EXPECT_EQ(screens->Value, "Flow - Total Consumption, Rate of Flow");
    EXPECT_EQ(screens->ValueType, "screens");
}

TEST(PelagonMapLookup, AReadStopsAtTheFirstSetWithoutAReply) {
    const PelagonMapLookup lookup(Now);
    ScriptedSession session;
    session.replies = {EmptyReply()};
    ReadResponse response;
    EXPECT_THROW(lookup.MappedRead(session, 0x0700, response, ReadTypes::Initial), Exception);
    // The second request goes out before its missing reply is noticed, hence two requests. The
    // remaining three of the five sets are never sent.
    EXPECT_EQ(session.sent.size(), 2u);
    // The first set's finalizer ran.
    EXPECT_EQ(response.Device, "Kavlo G2");
}

TEST(PelagonMapLookup, AForcedReadUpdateMergesTheValveAndHostStatusesIntoOneParameter) {
    const PelagonMapLookup lookup(Now);
    struct Case {
        uint8_t valve;  // the valve's custom status
        uint16_t host;
        // The valve's texts come before the host's, joined by a comma without a space, unlike the
        // screen list, which uses a comma and a space.
        const char* merged;
    };
    // Valve status 0x12 gives one text and host status 0x0005 gives two, so the first row merges
    // three. The other rows clear one side or both.
    const Case cases[] = {
        {0x12, 0x0005, "Movement Error,Post Open Flow,Movement Delay"},
        // A status with nothing set adds no piece, so no stray comma.
        {0x00, 0x0005, "Post Open Flow,Movement Delay"},
        {0x12, 0x0000, "Movement Error"},
        {0x00, 0x0000, ""},
    };
    for (const auto& c : cases) {
        // The cast makes the status print as a number; a uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << int(c.valve) << " " << c.host);
        ScriptedSession session;
        session.replies = {ReceivedPacket([&](PelagonPacketBuilder& b) {
            // The valve's custom status sub-key, then the host status.
            b.Parameters.Add(PelagonExtendedKey::ValveReportedParameters, Bytes{0x15, 0x02, c.valve, 0x00});
            b.Parameters.Add(PelagonExtendedKey::ValveHostStatus, c.host);
        })};
        ReadResponse response;
        lookup.MappedRead(session, 0x0600, response, ReadTypes::ForceReadUpdate);
        // Holds for the all-zero case too: the parameter is still added, with an empty value,
        // rather than left out.
        ASSERT_EQ(response.Parameters().size(), 1u);
        const auto* status = dynamic_cast<const SingleDeviceParameter*>(response.Parameters()[0].get());
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->Name, "Valve.Parameter.Status-Indicators");
        EXPECT_EQ(status->Group, "Valve");
        EXPECT_EQ(status->OrderGroup, 1400);
        EXPECT_EQ(status->Value, c.merged);
        EXPECT_EQ(response.Device, "Teskar Endpoint");
    }
}

TEST(ScreenParameterMapper, TheEventCounterIsListedOnlyOnAMeterInItsLegallyRelevantState) {
    // The table lists the event counter (27) and the rate of flow (8).
    const auto table = ReceivedParameter(PelagonExtendedKey::TableReadResponse.Value(), {5, 0, 0, 1, 0, 1, 27, 8});
    struct Row {
        const char* meter;
        std::optional<uint8_t> latch;  // none: no process variables read
        const char* screens;
    };
    const Row rows[] = {
        {"no process variables", std::nullopt, "Rate of Flow"},
        {"not latched", 0, "Rate of Flow"},
        {"latched", 1, "Rate of Flow, Event Counter"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.meter);
        ReadResponse response;
        // The mapper finds the latch state in the response, so the model has to be added before
        // Map is called. With no latch value nothing is added, which must hide the counter just as
        // a latch of 0 does.
        if (row.latch) {
            // Sub-key 3: the legally relevant latch state.
            response.AddValue(std::make_shared<Model::QuorinProcessVariablesModel>(
                ReceivedParameter(0x0F03, {0x03, 0x01, *row.latch})));
        }
        ScreenParameterMapper().Map(table, response);
        // The process variables added through AddValue do not appear among the parameters, so the
        // count stays at one in all three cases.
        ASSERT_EQ(response.Parameters().size(), 1u);
        const auto* screens = dynamic_cast<const SingleDeviceParameter*>(response.Parameters()[0].get());
        EXPECT_EQ(screens->Name, "Kavlo.Parameter.Screens");
        EXPECT_EQ(screens->Group, "Kavlo");
        EXPECT_EQ(screens->Value, row.screens);
    }
}
