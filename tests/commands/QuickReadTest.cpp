// The quick read: items built from broadcasts, the detail lines read over the
// air, the batched updates and the Zel command end to end against the
// simulated transceiver, on the in-memory pair and once on a pty.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "RadioLinkFixture.hpp"
#include "commands/radio/QuickReadCommand.hpp"
#include "commands/radio/QuickReadDetails.hpp"
#include "commands/radio/QuickReadItem.hpp"
#include "commands/radio/QuickReadUpdates.hpp"
#include "core/Exceptions.hpp"
#include "core/services/ThreadPool.hpp"
#include "endpoint/international/InternationalStatus.hpp"
#include "endpoint/radio/TransceiverProtocol.hpp"
#include "endpoint/zel/status/ZelStatus.hpp"
#include "sim/core/Pty.hpp"
#include "support/core/PeerDeadline.hpp"
#include "transport/RawSerialPortCommunications.hpp"
#include "transport/serial/SerialPort.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Ostrel::Commands;
using Varnok::Communication::CrossOverRawCommunications;
using Varnok::Communication::Teskar::MobileMessageReceivedPacket;
using Varnok::Communication::Teskar::PacketPtr;
using Varnok::Communication::Teskar::TransceiverProtocol;
using Varnok::Testing::ManualClock;
using Varnok::Testing::RadioLink;
using Varnok::Testing::SimulatedTransceiver;
using Bytes = std::vector<uint8_t>;

// The packets the link makes of the bytes, in order.
std::vector<PacketPtr> Packets(const Bytes& bytes) {
    // The protocol gets a pair of its own that carries no traffic, because the bytes are handed
    // straight to OnDataReceived. The callback has to be registered first: decoding finishes
    // inside that call, and the list is returned right after it.
    ManualClock clock;
    TransceiverProtocol protocol(std::make_unique<CrossOverRawCommunications>(), clock);
    std::vector<PacketPtr> packets;
    protocol.RegisterCallback([&](const PacketPtr& p) { packets.push_back(p); });
    protocol.OnDataReceived(bytes);
    return packets;
}

// Gives null when nothing was decoded or when the packet is of another kind, so callers assert the
// pointer before using it. The count is checked with EXPECT because ASSERT cannot be used in a
// function that returns a value.
std::shared_ptr<MobileMessageReceivedPacket> Broadcast(const Bytes& frame) {
    const auto packets = Packets(frame);
    EXPECT_EQ(packets.size(), 1u);
    return packets.empty() ? nullptr : std::dynamic_pointer_cast<MobileMessageReceivedPacket>(packets[0]);
}

// The two readings are fixed, so a test varies just the serial number, the status bytes and the
// signal byte. In the second status byte the low bits select the endpoint type, as 0x01 does for
// KPX, while 0x80 shows up as IndexChanged.
Bytes Zel(uint32_t serial, std::array<uint8_t, 2> status, uint8_t rssi = 0x50) {
    return SimulatedTransceiver::ZelBroadcast(serial, status, 424242, 424200, rssi);
}

// Technology follows the serial number: 65'000'123 and 115'000'000 arrive with identical status
// and signal bytes, yet one reads Randel and the other LTE. The serials 148'999'999 and
// 149'000'000 stand on either side of the step from VREA to VREC.
TEST(QuickReadItem, TechnologyNameAndSignalFromTheBroadcast) {
    struct Case {
        Bytes frame;
        // Replaces the decoded status when set.
        std::function<std::shared_ptr<Communication::Teskar::Status>()> status;
        // The name is the technology, a space and the meter type. An unknown meter type is left
        // out but the space stays, hence "Zel " with its trailing blank. An unknown technology is
        // written out, as in "Unknown Valve".
        std::string technology, name, meterType, endpointType;
        // The expected signals fit the frame's byte read as signed, halved, less 90: 0x50 is 80
        // and gives 40 - 90 = -50, 0x30 gives 24 - 90 = -66, and 0xE0 is -32 and gives -16 - 90 =
        // -106. The Vor case expects 0 and no bars.
        int32_t signal, bars;
    };
    // Used with a frame whose own type byte is 0x01. The expected endpoint type is still Repeater
    // and the meter type Unknown, which shows that the item goes by the decoded status object and
    // not by the frame's bytes.
    const auto zelWithoutRegister = [] {
        return std::make_shared<Communication::Teskar::Zel::Model::ZelStatus>(
            Communication::Teskar::EndpointType::Repeater, Bytes{0x00, 0x14});
    };
    const Case cases[] = {
        {Zel(65'000'123, {0x00, 0x01}), {}, "Randel", "Randel KPX", "KPX", "KPX", -50, 3},
        // Type 20 has no Zel layout: a status of no known kind.
        {Zel(99'999'999, {0x00, 0x14}, 0x00), {}, "Unknown", "Unknown ", "Unknown", "Repeater", -90, 2},
        {Zel(99'999'998, {0x00, 0x14}, 0xE0), {}, "Zel", "Zel ", "Unknown", "Repeater", -106, 0},
        {Zel(115'000'000, {0x00, 0x01}), {}, "LTE", "LTE KPX", "KPX", "KPX", -50, 3},
        {Zel(149'000'000, {0x00, 0x00}), {}, "VREC", "VREC QUV", "QUV", "QXN", -50, 3},
        {Zel(148'999'999, {0x00, 0x03}), {}, "VREA", "VREA XLCD", "XLCD", "XLCD", -50, 3},
        {Zel(123'456'789, {0x00, 0x00}, 0x30), {}, "LTE-M", "LTE-M QUV", "QUV", "QXN", -66, 3},
        {Zel(12'345'678, {0x00, 0x01}), zelWithoutRegister, "Zel", "Zel ", "Unknown", "Repeater", -50, 3},
        // A code with no name is written as its number.
        {Zel(170'000'000, {0x00, 0x09}), {}, "Unknown", "Unknown Valve", "Valve", "9", -50, 3},
        {SimulatedTransceiver::VorFrame(95'000'000, 0x00, 31337), {}, "Vor", "Vor QXN", "QXN", "QXN", 0, 0},
    };
    for (const auto& c : cases) {
        const auto packet = Broadcast(c.frame);
        ASSERT_TRUE(packet);
        SCOPED_TRACE(packet->Source);
        // The replacement must be in place before the item is built, since the item's fields are
        // compared as its constructor left them.
        if (c.status) packet->Status = c.status();
        const QuickReadItem item(*packet);
        EXPECT_EQ(item.Technology, c.technology);
        EXPECT_EQ(item.Name, c.name);
        EXPECT_EQ(item.MeterType, c.meterType);
        EXPECT_EQ(item.EndpointType, c.endpointType);
        EXPECT_EQ(item.Signal, c.signal);
        EXPECT_EQ(item.SignalBars, c.bars);
        EXPECT_EQ(item.SerialNumber, std::to_string(packet->Source));
    }
}

TEST(QuickReadItem, FlagsComeFromTheStatusKindsThatCarryThem) {
    struct Flags {
        bool viaIrRf, tamper, noUsage, lowBattery, coverRemoval, reverseFlow, indexChanged;
        // With the defaulted comparison one expectation covers all seven flags, so a flag that is
        // wrongly set fails a case just as a missing one does.
        bool operator==(const Flags&) const = default;
    };
    struct Case {
        const char* name;
        Bytes frame;
        Flags flags;
        // Replaces the decoded status when set.
        std::function<std::shared_ptr<Communication::Teskar::Status>()> status = {};
    };
    // The same bit can mean different things in different layouts, so the bytes are chosen per
    // kind. 0x9D has five bits set and yields five flags for KPX, while 0xFF under type 0x14
    // yields none, because that type has no layout to decode it with.
    const Case cases[] = {
        // Programmed, tamper, reverse flow, no usage, low battery.
        {"KPX", Zel(60'000'001, {0x9D, 0x01}), {true, true, true, true, false, true, false}},
        // Cover removal, reverse flow, index changed.
        {"gas", Zel(60'000'002, {0x0A, 0x82}), {false, false, false, false, true, true, true}},
        {"QXN", Zel(60'000'003, {0x00, 0x80}), {false, false, false, false, false, false, true}},
        // Low battery and reverse flow; never programmed, no cover, no index.
        {"Vor", SimulatedTransceiver::VorFrame(95'000'001, 0x51, 7), {false, false, false, true, false, true, false}},
        // A status of no known kind decodes no flag.
        {"plain", Zel(60'000'004, {0xFF, 0x14}), {false, false, false, false, false, false, false}},
        // The international layout: low battery, tamper and no usage, then reverse flow alone.
        {"international",
         Zel(60'000'005, {0x00, 0x00}),
         {false, true, true, true, false, false, false},
         [] {
             // The frame is an ordinary Zel broadcast that serves as a carrier, and its decoded
             // status is swapped for this one. The flags sit in the first of the ten bytes: 0x94
             // has three bits set for three flags, and 0x08 in the next case has one.
             return std::make_shared<Communication::Teskar::InternationalStatus>(
                 Communication::Teskar::EndpointType::QXN, Bytes{0x94, 0, 0, 0, 0, 0, 0, 0, 0, 0});
         }},
        {"international, reverse flow only",
         Zel(60'000'006, {0x00, 0x00}),
         {false, false, false, false, false, true, false},
         [] {
             return std::make_shared<Communication::Teskar::InternationalStatus>(
                 Communication::Teskar::EndpointType::QXN, Bytes{0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto packet = Broadcast(c.frame);
        ASSERT_TRUE(packet);
        if (c.status) packet->Status = c.status();
        const QuickReadItem item(*packet);
        // The extra parentheses are needed because the preprocessor does not treat braces as
        // grouping: without them the commas in the list would split it into several macro
        // arguments. The order must match the members of Flags, as they are all bool and a swap
        // would still compile.
        EXPECT_EQ((Flags{item.ViaIrRf, item.Tamper, item.NoUsage, item.LowBattery, item.CoverRemoval, item.ReverseFlow,
                         item.IndexChanged}),
                  c.flags);
    }
}

TEST(QuickReadItem, JsonHasEveryMemberInOrder) {
    auto packet = Broadcast(Zel(65'000'123, {0x9D, 0x01}));
    ASSERT_TRUE(packet);
    // The time of receipt is overwritten with a fixed one so that the whole text can be compared.
    // Its 250 milliseconds come out as ".25", without the trailing zero. Comparing text rather
    // than parsed JSON also pins the member order and the indentation.
    packet->PacketReceived = DateTime(2024, 3, 5, 14, 7, 9, 250, DateTimeKind::Utc);
    EXPECT_EQ(QuickReadItem(*packet).Json(), R"({
  "PacketReceived": "2024-03-05T14:07:09.25Z",
  "Technology": "Randel",
  "Name": "Randel KPX",
  "SerialNumber": "65000123",
  "CurrentReading": 424242,
  "MidnightReading": 424200,
  "Status": "Endpoint Reverse Flow, Endpoint Low Battery, Endpoint Programmed, Endpoint Tamper, Endpoint No Usage",
  "Signal": -50,
  "SignalBars": 3,
  "ViaIrRf": true,
  "Tamper": true,
  "NoUsage": true,
  "LowBattery": true,
  "MeterType": "KPX",
  "CoverRemoval": false,
  "ReverseFlow": true,
  "IndexChanged": false,
  "EndpointType": "KPX"
})");
    // A Vor broadcast has no midnight reading. The member is still present and holds null, so a
    // consumer can tell "not reported" from a reading of zero.
    const auto vor = Broadcast(SimulatedTransceiver::VorFrame(95'000'000, 0x00, 31337));
    ASSERT_TRUE(vor);
    const auto json = QuickReadItem(*vor).ToJson();
    EXPECT_TRUE(json["MidnightReading"].is_null());
    EXPECT_EQ(QuickReadItem::Json({}), "[]");
}

// ---- Detail lines ----

constexpr uint32_t Endpoint = 65'000'123;

// The command is initialized on the in-memory pair before each test. That sends no T frame, so
// RequestTypes() starts empty and lists just the requests the detail read makes.
class QuickReadDetails : public RadioLink {
protected:
    QuickReadDetails() { command.Initialize(Port(), clock, &log); }
    // This body runs before the base's members are destroyed, which matters because the command's
    // port refers to the base's pair, and the command was given its clock and log. The base
    // destructor detaches the radio again, so Detach must bear being called twice.
    ~QuickReadDetails() override {
        radio.Detach();
        command.Dispose();
    }
    // Whatever is left out here is a request the simulated endpoint does not answer. The values
    // are picked for their formatting: version 3, 14, 0 is shown as "v3.14", and the longitude
    // -0.00005 is small enough to be written with an exponent, "-5E-05".
    void Answer(std::optional<Bytes> status, bool firmware, bool position, uint32_t serial = Endpoint) {
        SimulatedTransceiver::Endpoint endpoint;
        endpoint.Serial = serial;
        endpoint.ExtendedStatus = std::move(status);
        if (firmware) endpoint.FirmwareVersion = std::array<uint8_t, 3>{3, 14, 0};
        if (position) endpoint.Position = std::make_pair(45.123456, -0.00005);
        radio.AddEndpoint(endpoint);
    }
    // Every text the read sends, and the values of its last.
    std::vector<std::string> Read(QuickReadDetailCollection& details) {
        std::vector<std::string> sent;
        details.Read(command.XcvrProtocol(), [&](const std::string& json) { sent.push_back(json); });
        return sent;
    }
    // A null value is a line that has not been read yet, and becomes "(absent)" here. That keeps
    // it apart from "n/a", which is the finished text of a line whose reply never came.
    static std::vector<std::string> Values(const std::string& json) {
        std::vector<std::string> values;
        for (const auto& line : nlohmann::json::parse(json))
            values.push_back(line["Value"].is_null() ? "(absent)" : line["Value"].get<std::string>());
        return values;
    }

    XcvrCommand command;
};

// KPX, six dials (code 3), tamper.
const Bytes KpxStatus{0x04, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00};
// With no flag set the status line is an empty text and not "n/a", since the endpoint did answer.
// Type code 0 is not KPX, so the KPX dials line has no value, while the estimates still give 7
// dials and a rollover of 10 to the 7th, 10000000.
const Bytes QxnStatus{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Seven lines share three requests: 0x23 feeds the status, rollover and both dials lines, 0x31 the
// firmware version, and 0x32 latitude and longitude. A missing status or firmware reply ends the
// requests, so with no firmware version 0x32 is not sent, although the endpoint could have
// answered it.
TEST_F(QuickReadDetails, LinesTakeTheirValuesFromTheSharedReplies) {
    struct Case {
        const char* name;
        std::optional<Bytes> status;
        bool firmware;
        bool position;
        std::vector<std::string> values;
        Bytes requests;
    };
    const Case cases[] = {
        {"all answered",
         KpxStatus,
         true,
         true,
         {"Endpoint Tamper", "1000000", "6", "6", "v3.14", "45.123456", "-5E-05"},
         {0x23, 0x31, 0x32}},
        {"not an encoder",
         QxnStatus,
         true,
         true,
         {"", "10000000", "7", "n/a", "v3.14", "45.123456", "-5E-05"},
         {0x23, 0x31, 0x32}},
        // An unanswered status stops every further request.
        {"silent", std::nullopt, true, true, {"n/a", "n/a", "n/a", "n/a", "n/a", "n/a", "n/a"}, {0x23}},
        {"no firmware version",
         KpxStatus,
         false,
         true,
         {"Endpoint Tamper", "1000000", "6", "6", "n/a", "n/a", "n/a"},
         {0x23, 0x31}},
        {"no position",
         KpxStatus,
         true,
         false,
         {"Endpoint Tamper", "1000000", "6", "6", "v3.14", "n/a", "n/a"},
         {0x23, 0x31, 0x32}},
    };
    // Each case takes the next serial number, starting at 65'000'124. The endpoints of earlier
    // cases stay registered with the radio, and a reused number could be answered with an earlier
    // case's data.
    uint32_t serial = Endpoint;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answer(c.status, c.firmware, c.position, ++serial);
        // The radio's record of frames grows over the whole test, so the count so far marks where
        // this case's requests begin.
        const auto before = RequestTypes().size();

        auto details = QuickReadDetailCollection::ForRequest(serial, true, true, true);
        const auto sent = Read(details);
        // The list goes out once with all values absent and then again after each line is filled,
        // so seven lines make 1 + 7 = 8 texts.
        ASSERT_EQ(sent.size(), 8u);
        EXPECT_EQ(Values(sent.front()), std::vector<std::string>(7, "(absent)"));
        EXPECT_EQ(Values(sent.back()), c.values);
        const auto types = RequestTypes();
        EXPECT_EQ(Bytes(types.begin() + static_cast<std::ptrdiff_t>(before), types.end()), c.requests);
    }
}

TEST_F(QuickReadDetails, PositionAloneIsTwoLinesFromOneRequest) {
    // The endpoint answers neither status nor firmware requests. That does not stop the read,
    // because neither is asked for and so no line is there to give up on it.
    Answer(std::nullopt, false, true);
    auto details = QuickReadDetailCollection::ForRequest(Endpoint, false, false, true);
    const auto sent = Read(details);
    ASSERT_EQ(sent.size(), 3u);
    // One reply holds both coordinates, but the lines are filled and sent one at a time, so the
    // longitude is still null in this text. The serial number is a JSON number here, unlike in a
    // quick read item, where it is a string.
    EXPECT_EQ(sent[1], R"([
  {
    "SerialNumber": 65000123,
    "Name": "Latitude",
    "Value": "45.123456",
    "Type": "string"
  },
  {
    "SerialNumber": 65000123,
    "Name": "Longitude",
    "Value": null,
    "Type": "string"
  }
])");
    EXPECT_EQ(Values(sent[2]), (std::vector<std::string>{"45.123456", "-5E-05"}));
    EXPECT_EQ(RequestTypes(), Bytes{0x32});
}

TEST_F(QuickReadDetails, ReadOnAWorkerHoldsTheLinkAndSendsInOrder) {
    Answer(KpxStatus, true, false);
    auto details = std::make_shared<QuickReadDetailCollection>(
        QuickReadDetailCollection::ForRequest(Endpoint, false, true, false));
    Services::ThreadPool pool(1);
    std::vector<std::string> sent;
    // The sender runs on the pool's worker and writes to a local vector without a lock. That works
    // because get() waits for the read to finish before the vector is looked at. The collection is
    // shared so that worker and caller hold the same one.
    QuickReadDetailCollection::ReadOn(pool, details, command.XcvrProtocol(), [&](const std::string& json) {
        sent.push_back(json);
    }).get();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(Values(sent[1]), std::vector<std::string>{"v3.14"});
    EXPECT_EQ(details->Items()[0].Value, "v3.14");
}

TEST(QuickReadDetailItems, FactoriesAndTheCollectionsSerialNumber) {
    // The factories make lines without being told a serial number. Add stamps the collection's own
    // on them, here 42.
    QuickReadDetailCollection details(42);
    details.Add(QuickReadDetailItem::FirmwareVersion());
    EXPECT_EQ(details.Items()[0].SerialNumber, 42u);
    struct Case {
        QuickReadDetailItem item;
        const char* name;
        // True for the lines that bring a request of their own. The others format a reply that an
        // earlier line has put in the cache, which is why Latitude has a request and Longitude
        // does not, and why the order of the lines matters.
        bool command;
    };
    const Case cases[] = {
        {QuickReadDetailItem::Status(), "Status", true},
        {QuickReadDetailItem::EstimatedRollover(), "Estimated Rollover", false},
        {QuickReadDetailItem::EstimatedDials(), "Estimated Dials", false},
        {QuickReadDetailItem::KpxDials(), "KPX Dials", false},
        {QuickReadDetailItem::FirmwareVersion(), "Firmware Version", true},
        {QuickReadDetailItem::Latitude(), "Latitude", true},
        {QuickReadDetailItem::Longitude(), "Longitude", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.item.Name, c.name);
        EXPECT_EQ(c.item.Type, "string");
        EXPECT_EQ(static_cast<bool>(c.item.Command), c.command);
        // Only the status and firmware lines give up on a missing reply.
        ResponseCache cache;
        // An empty cache stands for a reply that never came. It is created anew for each case,
        // since the Abort mark set by one line would otherwise still be there for the next.
        EXPECT_EQ(c.item.Formatter(cache), "n/a");
        // The conversion to std::string makes this a comparison of contents. Two const char
        // pointers would be compared by address.
        EXPECT_EQ(cache.Abort, c.name == std::string("Status") || c.name == std::string("Firmware Version"));
    }
}

// ---- The Zel quick read, end to end ----

class ZelQuickRead : public RadioLink {
protected:
    // Dispose has to come in this body, before the members are destroyed. The command may still
    // hold the handler made by updates, and updates, declared last, is destroyed first.
    ~ZelQuickRead() override {
        radio.Detach();
        command.Dispose();
    }
    // Each sent text is one batch and parses to an array of items, so the outer index is the batch
    // and the inner one the broadcast within it.
    std::vector<nlohmann::json> Updates() const {
        std::vector<nlohmann::json> updates;
        for (const auto& text : sent) updates.push_back(nlohmann::json::parse(text));
        return updates;
    }

    ZelQuickReadCommand command;
    std::vector<std::string> sent;
    QuickReadUpdates updates{clock, [this](const std::string& json) { sent.push_back(json); }};
};

TEST_F(ZelQuickRead, InitializeSetsUpClearsAndListensToBroadcastsOnly) {
    command.Initialize(Port(), clock, &log);
    std::vector<uint8_t> starts;
    for (const auto& frame : radio.Received()) starts.push_back(frame[0]);
    // Initialize sends the channel set-up twice (0x43) and then the two queue clears (0x52). Their
    // third bytes show the order: 0x01 for the serial-number queue, then 0x02 for the radio queue.
    EXPECT_EQ(starts, (Bytes{0x43, 0x43, 0x52, 0x52}));
    EXPECT_EQ(Sent(0x52)[0][2], 0x01);
    EXPECT_EQ(Sent(0x52)[1][2], 0x02);

    command.Execute(updates.Handler());
    // Of these six frames the first and the last are broadcasts. The four between them reach the
    // link too but must not reach the handler, which would otherwise add them to a batch.
    radio.SetBroadcasts({
        Zel(65'000'123, {0x00, 0x01}),
        {0x4B, 0x01, 0x00},                                         // keep-alive answer
        SimulatedTransceiver::ZelFrame(0, 0xFE, Bytes{0x00}),       // acknowledgement
        SimulatedTransceiver::ZelFrame(77, 0x4C, Bytes{1, 2, 3}),   // a type the link does not know
        SimulatedTransceiver::ZelFrame(78, 0x08, Bytes(12, 0x00)),  // a reply, not a broadcast
        SimulatedTransceiver::VorFrame(95'000'000, 0x00, 31337),
    });
    radio.PlayBroadcasts();  // the first goes out at once, the second waits for its batch
    // One millisecond past the second, so the next broadcast releases the batch. The Vor item from
    // the first round leaves together with the new Zel item, oldest first, and the second round's
    // Vor item is what remains pending.
    clock.Advance(1001);
    radio.PlayBroadcasts();
    const auto batches = Updates();
    ASSERT_EQ(batches.size(), 2u);
    ASSERT_EQ(batches[0].size(), 1u);
    EXPECT_EQ(batches[0][0]["SerialNumber"], "65000123");
    ASSERT_EQ(batches[1].size(), 2u);
    EXPECT_EQ(batches[1][0]["SerialNumber"], "95000000");
    EXPECT_EQ(batches[1][1]["SerialNumber"], "65000123");
    EXPECT_EQ(updates.Pending(), 1u);
}

TEST_F(ZelQuickRead, BatchesLeaveOnlyWhenMoreThanASecondHasPassed) {
    command.Initialize(Port(), clock, &log);
    command.Execute(updates.Handler());
    const auto broadcast = Zel(65'000'123, {0x00, 0x01});
    radio.Push(broadcast);
    clock.Advance(1000);
    radio.Push(broadcast);  // exactly a second: kept
    clock.Advance(1);
    radio.Push(broadcast);
    ASSERT_EQ(sent.size(), 2u);
    // Both broadcasts come from the same endpoint and both are in the batch: the one kept at 1000
    // ms and the one that released it at 1001 ms. Repeats are not merged.
    EXPECT_EQ(Updates()[1].size(), 2u);
}

TEST_F(ZelQuickRead, ChannelsAreSetUpAgainEveryHourAndAFailedHourIsLoggedNotThrown) {
    command.Initialize(Port(), clock, &log);
    command.Execute(updates.Handler());
    // One millisecond short of the hour nothing has been sent beyond the two frames of Initialize.
    // A set-up is two frames, so the count of 0x43 frames climbs by two per hour through this
    // test: 2, 4, 6, 8.
    clock.Advance(ZelQuickReadCommand::ChannelResetTimeout.count() - 1);
    EXPECT_EQ(Sent(0x43).size(), 2u);
    clock.Advance(1);
    EXPECT_EQ(Sent(0x43).size(), 4u);

    // No frame is acknowledged from here on. The first set-up frame's time-out gives the debug
    // line and the second's makes the set-up fail, which the hourly timer turns into a single
    // error line instead of letting the exception out of Advance.
    radio.SetAcknowledgement(-1);
    clock.Advance(ZelQuickReadCommand::ChannelResetTimeout.count());
    EXPECT_EQ(Sent(0x43).size(), 6u);
    EXPECT_EQ(log.DebugLines(), std::vector<std::string>{"Retrying channel setup"});
    EXPECT_EQ(log.Lines(Services::Model::LogLevel::Error), std::vector<std::string>{"Hourly channel setup failed"});

    // The quick read goes on and so does the schedule.
    radio.SetAcknowledgement(0);
    radio.Push(Zel(65'000'123, {0x00, 0x01}));
    EXPECT_EQ(sent.size(), 1u);
    clock.Advance(ZelQuickReadCommand::ChannelResetTimeout.count());
    EXPECT_EQ(Sent(0x43).size(), 8u);
}

TEST_F(ZelQuickRead, AnUnacknowledgedClearFailsInitializeBeforeTheRadioClear) {
    // Both set-ups answered, the queue clears not (the transceiver has
    // answered a frame before this hook sees it).
    int setups = 0;
    auto token = pair.CrossCommunications().AddDataReceived(
        [&](Communication::IRawCommunications&, const Communication::DataReceivedEventArgs& e) {
            // The order of the conditions matters: the counter moves for 0x43 frames alone, so the
            // acknowledgements stop right after the second set-up frame, whatever else is sent.
            if (!e.Value.empty() && e.Value[0] == 0x43 && ++setups == 2) radio.SetAcknowledgement(-1);
        });
    EXPECT_THROW(command.Initialize(Port(), clock, &log), TimeoutException);
    // The hook refers to the local counter and must be gone before the test returns.
    pair.CrossCommunications().RemoveDataReceived(token);
    EXPECT_EQ(Sent(0x52).size(), 1u);
    EXPECT_EQ(clock.ActiveTimers(), 1u);  // the keep-alive only: no hourly set-up
}

TEST_F(ZelQuickRead, DisposeStopsTheTimerRemovesTheHandlerAndClosesThePort) {
    command.Initialize(Port(), clock, &log);
    command.Execute(updates.Handler());
    EXPECT_TRUE(command.Callback());
    // The test keeps its own pointer to the link so that the link's state can still be looked at
    // after Dispose.
    const auto protocol = std::static_pointer_cast<TransceiverProtocol>(command.XcvrProtocol());
    EXPECT_EQ(protocol->CallbackCount(), 1u);
    radio.Detach();
    command.Dispose();
    EXPECT_EQ(protocol->CallbackCount(), 0u);
    EXPECT_FALSE(command.Callback());
    EXPECT_EQ(clock.ActiveTimers(), 0u);
    EXPECT_TRUE(protocol->Disposed());
    EXPECT_THROW(command.Execute(updates.Handler()), InvalidOperationException);
}

// Over the real serial channel on a pty at the transceiver's 115200 baud,
// with broadcasts every 500 ms of the manual clock and a detail read on a worker.
TEST(ZelQuickReadOverPty, BroadcastsAndDetailsOverTheRadioPort) {
    Testing::Pty pty;
    ManualClock clock;
    clock.SetRealGrace(Testing::PeerDeadline);
    SimulatedTransceiver radio;
    SimulatedTransceiver::Endpoint endpoint;
    endpoint.Serial = Endpoint;
    endpoint.FirmwareVersion = std::array<uint8_t, 3>{3, 14, 0};
    radio.AddEndpoint(endpoint);
    radio.SetBroadcasts({Zel(Endpoint, {0x00, 0x01}), SimulatedTransceiver::VorFrame(95'000'000, 0x00, 31337)});
    radio.Serve(pty, 115200);
    // The broadcasts are timed by the manual clock, so none is due until the test advances it.
    // Each 500 ms step plays one of the two, in the order given.
    radio.StartBroadcasting(clock, Services::Milliseconds(500));

    auto port = std::make_shared<Communication::Serial::SerialPort>(
        pty.SlaveName(), 115200, Communication::Serial::Parity::None, 8, Communication::Serial::StopBits::One, clock);
    ZelQuickReadCommand command;
    command.Initialize(std::make_unique<Ostrel::Communication::RawSerialPortCommunications>(port, false, 1, clock),
                       clock);

    std::mutex mutex;
    std::condition_variable heard;
    std::vector<std::string> serials;
    // The callback runs on the port's receive thread, hence the mutex around the list and the
    // condition variable that wakes the test. The cast is unchecked and relies on Execute passing
    // on mobile broadcasts and nothing else.
    command.Execute([&](const PacketPtr& packet) {
        const QuickReadItem item(static_cast<const MobileMessageReceivedPacket&>(*packet));
        std::lock_guard lock(mutex);
        serials.push_back(item.SerialNumber);
        heard.notify_all();
    });
    for (std::size_t played = 1; played <= 2; ++played) {
        clock.Advance(500);
        // The broadcast crosses a real pty: wait for it in real time (a bound, not a pause), since a wait on the
        // manual clock that runs out moves the clock on and plays the next broadcast early. The receive thread can
        // itself sit out the clock's real grace when an exchange holds the channel's lock.
        std::unique_lock lock(mutex);
        // The result is not examined. If the deadline passes, the list is too short and the
        // comparison after the loop reports it.
        heard.wait_for(lock, Testing::PeerDeadline, [&] { return serials.size() >= played; });
    }
    EXPECT_EQ(serials, (std::vector<std::string>{"65000123", "95000000"}));

    auto details = std::make_shared<QuickReadDetailCollection>(
        QuickReadDetailCollection::ForRequest(Endpoint, false, true, false));
    Services::ThreadPool pool(1);
    std::string last;
    QuickReadDetailCollection::ReadOn(pool, details, command.XcvrProtocol(), [&](const std::string& json) {
        last = json;
    }).get();
    EXPECT_EQ(details->Items()[0].Value, "v3.14");
    // The callback refers to the mutex, the condition variable and the list, which are declared
    // after the command and so destroyed before it. Disposing here removes the callback while they
    // still exist.
    command.Dispose();
    radio.Detach();
}

}  // namespace
