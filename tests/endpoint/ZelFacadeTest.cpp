// The Zel infrared facade end to end: a simulated endpoint on the far side
// of the in-memory channel pair, behind the configured serial channel that
// wakes it, and on a scripted channel where silence must be a time-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "core/DateTimeExtensions.hpp"
#include "core/Exceptions.hpp"
#include "core/io/MemoryStream.hpp"
#include "endpoint/zel/TeskarZelIRCommunications.hpp"
#include "endpoint/zel/ir/TeskarZelWakeUpSender.hpp"
#include "endpoint/zel/status/GasExtendedStatus.hpp"
#include "endpoint/zel/status/KPXExtendedStatus.hpp"
#include "sim/endpoint/SimulatedZelEndpoint.hpp"
#include "sim/transport/FakeChannel.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/Utc.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/CrossOverRawCommunications.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Communication::Teskar;
namespace Model = Varnok::Communication::Teskar::Zel::Model;
using Varnok::Communication::CrossOverRawCommunications;
using Varnok::Communication::Teskar::Zel::TeskarZelIRCommunications;
using Varnok::Ostrel::Communication::ConfiguredRawIRSerialCommunications;
using Varnok::Testing::FakeChannel;
using Varnok::Testing::ManualClock;
using Varnok::Testing::SimulatedZelEndpoint;
using Varnok::Testing::Utc;
using Bytes = std::vector<uint8_t>;
using Request = SimulatedZelEndpoint::Request;
using Fault = SimulatedZelEndpoint::Fault;

// Splits the value low byte first, the order in which these tests lay out 32-bit fields.
// U32(12345678) is 0x00BC614E and gives 4E 61 BC 00.
Bytes U32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// The 77-byte interval layout: device time, the first read in 28 bits, then
// 20-bit parts; slots past `parts` are empty.
Bytes IntervalBlock(uint32_t start, uint32_t first, const std::vector<uint32_t>& parts, uint8_t nibble = 0) {
    // The size adds up as 4 bytes of time, 4 for the first read and 23 slots of 3 bytes, which is
    // 77. One block therefore holds 24 reads, the number behind the block counts expected in the
    // history tests.
    Bytes block = U32(start);
    // The first read shares its word with `nibble`, which takes the top four bits. The mask keeps
    // a larger read from spilling into them.
    const Bytes head = U32((first & 0x0FFFFFFF) | static_cast<uint32_t>(nibble) << 28);
    block.insert(block.end(), head.begin(), head.end());
    for (std::size_t i = 0; i < 23; ++i) {
        // A part is cut to its low 20 bits and `nibble` goes above it, so 0xFFFEA with nibble 0
        // becomes EA FF 0F. An empty slot has all 24 bits set. With nibble 0 even the largest
        // part, 0x0FFFFF, stays distinct from it.
        const uint32_t v = i < parts.size() ? (parts[i] & 0xFFFFF) | static_cast<uint32_t>(nibble) << 20 : 0xFFFFFF;
        block.push_back(static_cast<uint8_t>(v));
        block.push_back(static_cast<uint8_t>(v >> 8));
        block.push_back(static_cast<uint8_t>(v >> 16));
    }
    return block;
}

// Remembers every step it is told and cancels itself on reaching `cancelAt`.
class RecordingReporter final : public Services::IProgressReporter {
public:
    // The default of -1 matches no step a download reports, since steps start at 0, so a reporter
    // built without an argument never cancels by itself.
    explicit RecordingReporter(int32_t cancelAt = -1) : cancelAt_(cancelAt) {}

    bool Canceled() const override { return canceled_; }
    void SetCanceled(bool value) override { canceled_ = value; }
    int32_t Progress() const override { return progress_; }
    void SetProgress(int32_t value) override {
        progress_ = value;
        // Progress() keeps just the latest value. The list keeps the whole sequence, so that a
        // skipped or repeated step shows up in a comparison.
        steps.push_back(value);
        // The flag is raised inside the progress call itself. The download notices it when it next
        // asks Canceled(), not in the middle of an exchange.
        if (value == cancelAt_) canceled_ = true;
    }
    int32_t MaxProgress() const override { return max_; }
    void SetMaxProgress(int32_t value) override { max_ = value; }
    std::optional<std::string> ProgressText() const override { return std::nullopt; }
    void SetProgressText(std::optional<std::string>) override {}
    Services::ProgressStyle Style() const override { return style_; }
    void SetStyle(Services::ProgressStyle value) override { style_ = value; }

    std::vector<int32_t> steps;
    // Starts as Marquee so that finding Blocks after a download proves that the facade set the
    // style.
    Services::ProgressStyle style_ = Services::ProgressStyle::Marquee;
    // Public so that a test can set it before a run and check that a stale cancellation is
    // cleared.
    bool canceled_ = false;

private:
    int32_t cancelAt_;
    // Progress and maximum start at -1, which keeps "never reported" apart from a reported 0.
    int32_t progress_ = -1;
    int32_t max_ = -1;
};

// The endpoint on the device end of the in-memory pair; the host end is
// wrapped in the configured serial channel, which wakes it before writes.
class ZelFacade : public ::testing::Test {
protected:
    // The endpoint listens on the far end before the facade exists, so nothing the facade sends
    // can be missed. The channel and the facade are given the same manual clock, which lets a test
    // create idle time with Advance instead of waiting.
    void SetUp() override {
        endpoint.AttachTo(host->CrossCommunications());
        facade = std::make_unique<TeskarZelIRCommunications>(channel, clock);
    }

    // The requests of one type, their bodies only.
    std::vector<Bytes> Bodies(uint8_t type) const {
        // Bodies come in the order of arrival and reach back to the last ClearRequests, or to the
        // start of the test. An exact comparison therefore also proves that no further request of
        // that type was sent.
        std::vector<Bytes> bodies;
        for (const auto& r : endpoint.RequestsOf(type)) bodies.push_back(r.Body);
        return bodies;
    }

    // The order of these members matters. `channel` is built from `host` and `clock`, so both must
    // come before it. `facade` is last and is destroyed first, while the channel, the endpoint and
    // the clock still exist.
    ManualClock clock;
    std::shared_ptr<CrossOverRawCommunications> host = std::make_shared<CrossOverRawCommunications>();
    SimulatedZelEndpoint endpoint;
    std::shared_ptr<ConfiguredRawIRSerialCommunications> channel =
        std::make_shared<ConfiguredRawIRSerialCommunications>(host, nullptr, clock);
    std::unique_ptr<TeskarZelIRCommunications> facade;
};

// ---------------------------------------------------------------- wake-up

TEST_F(ZelFacade, WakesASleepingEndpointBeforeTheFirstExchangeAndAgainAfterHalfASecondIdle) {
    endpoint.SetAsleep(true);
    endpoint.SetSerialNumber(0, 12345678);
    EXPECT_EQ(facade->GetSerialNumber(Unit::First), 12345678u);
    EXPECT_EQ(endpoint.WakeupCount(), 1);

    // 400 ms of idle time stays below the 500 ms wake-up delay, so the exchange goes out without a
    // new burst and the count remains 1.
    clock.Advance(400);
    facade->GetSerialNumber(Unit::First);
    EXPECT_EQ(endpoint.WakeupCount(), 1);

    // A further 600 ms exceeds the delay even when counted from the previous exchange alone, so a
    // second burst has to come first.
    clock.Advance(600);
    facade->GetSerialNumber(Unit::First);
    EXPECT_EQ(endpoint.WakeupCount(), 2);
}

TEST_F(ZelFacade, AnEndpointThatDoesNotAnswerTheBurstIsNotWritten) {
    endpoint.SetAsleep(true);
    // With no answer set, the endpoint notices the burst but stays silent, which is the case where
    // the channel must give up.
    endpoint.SetWakeupAnswer(std::nullopt);
    try {
        facade->GetSerialNumber(Unit::First);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Unable to wake up device");
    }
    // Two bursts are counted for a single call: the wake-up is tried once more before the error is
    // raised. The empty request list then shows that the message itself was held back.
    EXPECT_EQ(endpoint.WakeupCount(), 2);
    EXPECT_TRUE(endpoint.Requests().empty());
}

// ---------------------------------------------------------------- gets

struct ScalarGet {
    // `Register` is where the test plants the value and `Type` is the message the facade must
    // send. They are separate fields because a forced read asks with 0x60 yet returns the value
    // held in register 0x0F.
    const char* Name;
    uint8_t Register;
    // Empty for values that belong to the whole endpoint. Those requests have an empty body, while
    // a value kept per unit is asked for with one unit byte.
    std::optional<uint8_t> Unit;
    Bytes Value;
    uint8_t Type;
    Bytes RequestBody;
    // The result is widened to 64 bits so that booleans, enums and integers of different widths
    // fit one table and one comparison.
    std::function<uint64_t(ITeskarZelIRCommunications&)> Call;
    uint64_t Expected;
};

TEST_F(ZelFacade, EveryScalarGetSendsItsTypeAndUnitAndDecodesTheReply) {
    using F = ITeskarZelIRCommunications;
    // Multi-byte replies are low byte first: 7F 70 is 0x707F, or 28799. The two data profile rows
    // fix how the mode byte becomes a boolean: 1 is on, and 2 is off although it is not zero.
    const std::vector<ScalarGet> cases{
        {"serial number",
         0x05,
         1,
         {0x4E, 0x61, 0xBC, 0x00},
         0x05,
         {0x01},
         [](F& f) { return f.GetSerialNumber(Unit::Second); },
         12345678},
        {"current reading",
         0x0F,
         0,
         U32(0x12345678),
         0x0F,
         {0x00},
         [](F& f) { return f.GetCurrentReading(Unit::First); },
         0x12345678},
        {"mobile time-synced reading",
         0x11,
         1,
         U32(987654),
         0x11,
         {0x01},
         [](F& f) { return f.GetMobileTimeSyncedReading(Unit::Second); },
         987654},
        {"forced read", 0x0F, 0, U32(4242), 0x60, {0x00}, [](F& f) { return f.GetForceMeterRead(Unit::First); }, 4242},
        {"KPX scan interval", 0x0B, {}, {0x34, 0x12}, 0x0B, {}, [](F& f) { return f.GetKPXScanInterval(); }, 0x1234},
        {"battery fuel gauge",
         0x51,
         {},
         U32(0xA1B2C3D4),
         0x51,
         {},
         [](F& f) { return f.GetBatteryFuelGauge(); },
         0xA1B2C3D4},
        {"fixed power level", 0x17, {}, {7}, 0x17, {}, [](F& f) { return f.GetFixedPowerLevel(); }, 7},
        {"frequency calibration", 0x2E, {}, {0x80}, 0x2E, {}, [](F& f) { return f.GetFrequencyCalibration(); }, 0x80},
        {"mobile power level", 0x15, {}, {5}, 0x15, {}, [](F& f) { return f.GetMobilePowerLevel(); }, 5},
        {"narrowband power level", 0x88, {}, {9}, 0x88, {}, [](F& f) { return f.GetNarrowbandPowerLevel(); }, 9},
        {"data profile mode on", 0x8C, {}, {1}, 0x8C, {}, [](F& f) { return f.GetDataProfileMode(); }, 1},
        {"data profile mode 2 is off", 0x8C, {}, {2}, 0x8C, {}, [](F& f) { return f.GetDataProfileMode(); }, 0},
        {"cover tamper", 0x59, {}, {1}, 0x59, {}, [](F& f) { return f.GetCoverTamperSetting(); }, 1},
        {"next transmit time",
         0x57,
         {},
         U32(3600),
         0x57,
         {},
         [](F& f) { return f.GetNextScheduledTransmitTime(); },
         3600},
        {"repeater mode",
         0x3B,
         {},
         {4},
         0x3B,
         {},
         [](F& f) { return static_cast<uint64_t>(f.GetRepeaterOperationalMode()); },
         4},
        {"sleep mode time", 0x5B, {}, U32(77), 0x5B, {}, [](F& f) { return f.GetSleepModeTime(); }, 77},
        {"temperature", 0x53, {}, {23}, 0x53, {}, [](F& f) { return f.GetTemperature(); }, 23},
        {"transmit time slot", 0x07, {}, {0x7F, 0x70}, 0x07, {}, [](F& f) { return f.GetTransmitTimeSlot(); }, 28799},
        {"operating mode",
         0x1B,
         {},
         {3},
         0x1B,
         {},
         [](F& f) { return static_cast<uint64_t>(f.GetOperatingMode()); },
         3},
        {"profile interval", 0x09, {}, {15}, 0x09, {}, [](F& f) { return f.GetProfileInterval(); }, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Unit)
            endpoint.SetRegister(c.Register, *c.Unit, c.Value);
        else
            endpoint.SetRegister(c.Register, c.Value);
        // The list is emptied for each row, so the comparison below demands exactly one request. A
        // stray extra read would fail the row even if the decoded value were right.
        endpoint.ClearRequests();
        EXPECT_EQ(c.Call(*facade), c.Expected);
        EXPECT_EQ(endpoint.Requests(), (std::vector<Request>{{c.Type, c.RequestBody}}));
    }
}

TEST_F(ZelFacade, RecordsComeBackDecoded) {
    endpoint.SetFirmwareVersion(2, 13, 2);
    const auto version = facade->GetFirmwareVersion();
    EXPECT_EQ(version.ToString(), "2.13");
    EXPECT_TRUE(version.IsTeskarZel());

    // This record also has three parts, but here the third one appears in the text, as "-1",
    // whereas the firmware version above, with 2 in that place, reads just "2.13".
    endpoint.SetRegister(0x70, {2, 13, 1});
    EXPECT_EQ(facade->GetBootLoaderFirmwareVersion().ToString(), "2.13-1");

    // Two 16-bit fields, low byte first: 1E 00 is an interval of 30 and 02 01 is a start of
    // 0x0102.
    endpoint.SetRegister(0x0D, {0x1E, 0x00, 0x02, 0x01});
    const auto schedule = facade->GetMobileSchedule();
    EXPECT_EQ(schedule.MobileInterval, 30);
    EXPECT_EQ(schedule.MobileStart, 0x0102);

    endpoint.SetRegister(0x8A, {0x01, 0x03});
    const auto mode = facade->GetMobileTransmitMode();
    EXPECT_EQ(mode.PreambleType, Model::PreambleType::Long);
    EXPECT_EQ(mode.TransmitMode, Model::TransmitMode::Mode4);

    // Six counters of four bytes each, with values from 1000 to 6000. As they all differ, checking
    // the first and the last is enough to catch a shifted offset or a reversed order.
    Bytes counters;
    for (uint32_t i = 1; i <= 6; ++i) {
        const auto v = U32(i * 1000);
        counters.insert(counters.end(), v.begin(), v.end());
    }
    endpoint.SetRegister(0x1D, counters);
    const auto stats = facade->GetRFStats();
    EXPECT_EQ(stats.TXCounter, 1000u);
    EXPECT_EQ(stats.FalseLkCnt, 6000u);

    // The signal strength comes back as the plain byte. 0xC8 must stay 200 and not turn into a
    // negative number.
    endpoint.SetRegister(0x87, {0xC8, 0x32});
    const auto rssi = facade->GetRSSI();
    EXPECT_EQ(rssi.RSSI, 0xC8);
    EXPECT_EQ(rssi.LinkQual, 0x32);

    // The block index travels as two bytes, low byte first, so index 3 is sent as 03 00. In the
    // reply 3C 00 00 00 is 60 seconds after the start of 2000, which gives one minute past
    // midnight, and the next byte is the channel.
    endpoint.SetRegister(0xF2, 3, {0x3C, 0x00, 0x00, 0x00, 5, 0x0A, 0x0B});
    const auto test = facade->GetCommunicationTestData(3);
    EXPECT_EQ(Bodies(0xF2), (std::vector<Bytes>{{0x03, 0x00}}));
    EXPECT_EQ(test.BlockDateTime, Utc(2000, 1, 1, 0, 1, 0));
    EXPECT_EQ(test.Channel, 5);
    EXPECT_TRUE(test.Complete);
    // Nothing was planted for index 4. The facade reports such a block as not complete instead of
    // throwing.
    EXPECT_FALSE(facade->GetCommunicationTestData(4).Complete);

    // 2016 five-minute intervals from 2024-01-01: a finished week-long study.
    const uint32_t start = DateTimeExtensions::ToVarnokTime(Utc(2024, 1, 1, 0, 0, 0));
    // The layout is the interval count, the minimum and the maximum as 16-bit fields, then the
    // total and the start time as 32-bit fields. E0 07 is 0x07E0, or 2016.
    Bytes study{0xE0, 0x07, 0x02, 0x00, 0x09, 0x00};
    const auto total = U32(5000);
    const auto startBytes = U32(start);
    study.insert(study.end(), total.begin(), total.end());
    study.insert(study.end(), startBytes.begin(), startBytes.end());
    endpoint.SetRegister(0x55, 1, study);
    const auto flow = facade->GetFlowRateStudy(Unit::Second);
    EXPECT_EQ(Bodies(0x55), (std::vector<Bytes>{{0x01}}));
    EXPECT_TRUE(flow.IsDone());
    EXPECT_EQ(flow.MinimumRead, 2);
    EXPECT_EQ(flow.MaximumRead, 9);
    EXPECT_EQ(flow.TotalRead, 5000u);
    // 2016 intervals of five minutes are 10080 minutes, exactly seven days, so the end falls on 8
    // January at midnight.
    EXPECT_EQ(flow.EndTime, Utc(2024, 1, 8, 0, 0, 0));
}

TEST_F(ZelFacade, RegisterImagesComeBackAsStreamsAndFlashAsBytes) {
    // Reads from the current position to the end and does not rewind first. A stream handed back
    // already at its end would yield no bytes and fail the comparison.
    const auto read = [](const std::shared_ptr<IO::Stream>& stream) {
        Bytes all(static_cast<std::size_t>(stream->Length() - stream->Position()));
        stream->Read(all);
        return all;
    };
    Bytes config(41);
    std::iota(config.begin(), config.end(), 1);
    endpoint.SetRegister(0x21, config);
    EXPECT_EQ(read(facade->GetRFConfigRegisters()), config);
    endpoint.SetRegister(0x27, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(read(facade->GetRFPATable()), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    endpoint.SetRegister(0x23, {9, 8, 7});
    EXPECT_EQ(read(facade->GetRFVolitileConfigRegisters()), (Bytes{9, 8, 7}));

    const Bytes stored{0xDE, 0xAD, 0xBE, 0xEF};
    endpoint.SetFlash(0x123456, stored);
    EXPECT_EQ(facade->GetFlash(0x123456, 4), stored);
    // The highest address and the longest length that are accepted, both at once. No flash was
    // planted there, yet the reply still has the full 250 bytes.
    EXPECT_EQ(facade->GetFlash(0xFFFFFF, 250).size(), 250u);
    // The address takes three bytes, low byte first, followed by one length byte, so 0x123456 with
    // 4 bytes is 56 34 12 04. This layout is the source of the 24-bit limit tested further down.
    EXPECT_EQ(Bodies(0x75), (std::vector<Bytes>{{0x56, 0x34, 0x12, 0x04}, {0xFF, 0xFF, 0xFF, 0xFA}}));
}

TEST_F(ZelFacade, AssignedEndpointsAreWholeSerialNumbersOrAClearError) {
    // An endpoint with nothing assigned gives an empty list, not an error.
    EXPECT_TRUE(facade->GetAssignedEndpoints().empty());
    const std::vector<uint32_t> endpoints{12345678, 0x01020304};
    EXPECT_EQ(facade->SetAssignedEndpoints(endpoints), SetResponse::Ok);
    EXPECT_EQ(facade->GetAssignedEndpoints(), endpoints);

    // Six bytes hold one serial number and half of another. The facade must reject the whole list
    // and not return the one number it could decode.
    endpoint.SetRegister(0x2A, {1, 2, 3, 4, 5, 6});
    try {
        facade->GetAssignedEndpoints();
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Invalid list length");
    }
}

// ---------------------------------------------------------------- sets

struct SetCase {
    const char* Name;
    std::function<SetResponse(TeskarZelIRCommunications&)> Call;
    uint8_t Type;
    Bytes Body;
};

TEST_F(ZelFacade, EverySetAndActionSendsItsBodyAndReturnsTheAnswer) {
    using F = TeskarZelIRCommunications;
    // The stream holds the bytes 0 to 44 and is positioned at 2. The set must start at the current
    // position and take 41 bytes, the values 2 to 42, leaving the last two unread. Each call
    // builds a new stream, because a read moves the position.
    const auto stream = [] {
        Bytes bytes(45);
        std::iota(bytes.begin(), bytes.end(), 0);
        auto s = std::make_shared<IO::MemoryStream>(bytes);
        s->SetPosition(2);
        return s;
    };
    const auto configBody = [] {
        Bytes b(41);
        std::iota(b.begin(), b.end(), 2);
        return b;
    }();
    // The numbers 1 to 6 as 32-bit fields, matching the values given to the six counters in the
    // "RF stats" row. Two swapped fields would therefore change the body.
    Bytes statsBody;
    for (uint32_t i = 1; i <= 6; ++i) {
        const auto v = U32(i);
        statsBody.insert(statsBody.end(), v.begin(), v.end());
    }
    // Each row pairs a call with the exact body it must produce. The FCC test sends just its kind:
    // the 9 and the 300 passed with it do not appear in the body. Both bootloader entry calls must
    // give the same 0x90 frame, and both programming calls use 0x93 with the data alone, without a
    // length in front.
    const std::vector<SetCase> cases{
        {"KPX scan interval", [](F& f) { return f.SetKPXScanInterval(0x1234); }, 0x0C, {0x34, 0x12}},
        {"assigned endpoints",
         [](F& f) {
             // The numbers follow each other as plain 32-bit values without a count, so the reader
             // has to derive the count from the body length.
             const std::vector<uint32_t> list{1, 0x01020304};
             return f.SetAssignedEndpoints(list);
         },
         0x2B,
         {1, 0, 0, 0, 4, 3, 2, 1}},
        {"battery fuel gauge", [](F& f) { return f.SetBatteryFuelGuage(0xA1B2C3D4); }, 0x52, {0xD4, 0xC3, 0xB2, 0xA1}},
        {"RF config registers", [&](F& f) { return f.SetRFConfigRegisters(stream()); }, 0x22, configBody},
        {"data profile on", [](F& f) { return f.SetDataProfileMode(true); }, 0x8D, {0x01}},
        {"data profile off", [](F& f) { return f.SetDataProfileMode(false); }, 0x8D, {0x00}},
        {"discovery mode", [](F& f) { return f.EnterDiscoveryMode(); }, 0x64, {}},
        {"force tamper", [](F& f) { return f.ForceTamper(); }, 0x66, {}},
        {"force network transmit", [](F& f) { return f.ForceNetworkTransmit(); }, 0x62, {}},
        {"FCC test",
         [](F& f) { return f.RunFCCTest(Model::FCCTestData(Model::FCCTestData::FCCTestType::DutyCycle, 9, 300)); },
         0x86,
         {0x02}},
        {"low power test", [](F& f) { return f.RunLowPowerTest(30); }, 0x84, {0x00, 0x1E}},
        {"receive test",
         [](F& f) {
             // Body order is the test kind, the channel, the 16-bit timeout and the 32-bit serial
             // number. The timeout 0x0102 becomes 02 01.
             Model::ReceiveTestData data;
             data.RxTest = Model::ReceiveTestData::RXTest::GatewayMessageFixedDataRate;
             data.Channel = 7;
             data.Timeout = 0x0102;
             data.SerialNumber = 12345678;
             return f.RunReceiveTest(data);
         },
         0x82,
         {0x04, 0x07, 0x02, 0x01, 0x4E, 0x61, 0xBC, 0x00}},
        {"transmission test",
         [](F& f) {
             // Same start as the receive test, kind, channel and timeout, but the power level
             // closes the body where that test has a serial number.
             Model::TransmissionTest data;
             data.TransmitTest = Model::TXTest::GatewayOverload;
             data.Channel = 3;
             data.Timeout = 0x0A0B;
             data.Powerlevel = Model::PowerLevel::Fixed;
             return f.RunTransmissionTest(data);
         },
         0x80,
         {0x05, 0x03, 0x0B, 0x0A, 0x01}},
        {"cover tamper", [](F& f) { return f.SetCoverTamperSetting(1); }, 0x5A, {0x01}},
        {"fixed power level", [](F& f) { return f.SetFixedPowerLevel(7); }, 0x18, {0x07}},
        {"frequency calibration", [](F& f) { return f.SetFrequencyCalibration(0x80); }, 0x2F, {0x80}},
        {"location",
         [](F& f) { return f.SetLocation(GPSCoordinates(43.123456, -123.456789)); },
         0x1A,
         {0x43, 0xD1, 0x23, 0x45, 0x60, 0x00, 0xF1, 0x23, 0xD4, 0x56, 0x78, 0x90}},
        {"mobile power level", [](F& f) { return f.SetMobilePowerLevel(5); }, 0x16, {0x05}},
        {"mobile schedule",
         [](F& f) { return f.SetMobileSchedule(Model::MobileScheduleData(30, 0x0102)); },
         0x0E,
         {0x1E, 0x00, 0x02, 0x01}},
        {"mobile transmit mode",
         [](F& f) {
             Model::TransmitModeData data;
             data.PreambleType = Model::PreambleType::Long;
             data.TransmitMode = Model::TransmitMode::FHSS;
             return f.SetMobileTransmitMode(data);
         },
         0x8B,
         {0x01, 0x01}},
        {"narrowband power level", [](F& f) { return f.SetNarrowbandPowerLevel(9); }, 0x89, {0x09}},
        {"RAM byte", [](F& f) { return f.SetRAMByte(0x1234, 0xAB); }, 0x74, {0x34, 0x12, 0x00, 0xAB}},
        {"RAM word", [](F& f) { return f.SetRAMWord(0x1234, 0xBEEF); }, 0x74, {0x34, 0x12, 0x01, 0xEF, 0xBE}},
        {"repeater mode",
         [](F& f) { return f.SetRepeaterOperationalMode(Model::RepeaterOperationalMode::VortoMoxFixedMode); },
         0x3C,
         {0x04}},
        {"PA table takes the first eight bytes",
         [](F& f) {
             const Bytes table{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
             return f.SetRFPATable(table);
         },
         0x28,
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"RF stats",
         [](F& f) {
             Model::RFStats stats;
             stats.TXCounter = 1;
             stats.TXRetryCnt = 2;
             stats.RXCounter = 3;
             stats.SyncErrCnt = 4;
             stats.CrcErrCnt = 5;
             stats.FalseLkCnt = 6;
             return f.SetRFStats(stats);
         },
         0x1E, statsBody},
        {"volatile registers",
         [](F& f) {
             const Bytes regs{9, 8, 7};
             return f.SetRFVolitileConfigRegisters(regs);
         },
         0x24,
         {9, 8, 7}},
        {"serial number",
         [](F& f) { return f.SetSerialNumber(Unit::Second, 12345678); },
         0x06,
         {0x01, 0x4E, 0x61, 0xBC, 0x00}},
        {"largest time slot", [](F& f) { return f.SetTransmitTimeSlot(28799); }, 0x08, {0x7F, 0x70}},
        {"communication test mode",
         [](F& f) {
             // One byte of destination, four of gateway address, one each for channel, power, push
             // and delay, then a 16-bit rate: 11 bytes in all. Channel 50 appears as 32, power 30
             // as 1E and rate 0x0960 as 60 09.
             Model::CommunicationTestModeData data;
             data.Destination = Model::CommunicationTestModeData::Destinations::Gateway;
             data.GatewayAddress = 0x11223344;
             data.SetChannel(50);
             data.SetGwTxPwr(30);
             data.SetGwPush(1);
             data.SetGwDelay(0);
             data.CommRate = 0x0960;
             return f.StartCommunicationTestMode(data);
         },
         0xF0,
         {0x01, 0x44, 0x33, 0x22, 0x11, 0x32, 0x1E, 0x01, 0x00, 0x60, 0x09}},
        {"flow-rate study", [](F& f) { return f.StartFlowRateStudy(); }, 0x54, {}},
        {"enter bootloader",
         [](F& f) { return f.EnterBootloader(0x1000, 0xDEADBEEF, 0x0102, 0x01020304); },
         0x90,
         {0x00, 0x10, 0xEF, 0xBE, 0xAD, 0xDE, 0x02, 0x01, 0x04, 0x03, 0x02, 0x01}},
        {"bootload enter",
         [](F& f) { return f.BootloadEnter(0x1000, 0xDEADBEEF, 0x0102, 0x01020304); },
         0x90,
         {0x00, 0x10, 0xEF, 0xBE, 0xAD, 0xDE, 0x02, 0x01, 0x04, 0x03, 0x02, 0x01}},
        {"program block",
         [](F& f) {
             const Bytes data{1, 2, 3};
             return f.ProgramBlock(data);
         },
         0x93,
         {1, 2, 3}},
        {"bootload program",
         [](F& f) {
             const Bytes data{4, 5};
             return f.BootloadProgram(data);
         },
         0x93,
         {4, 5}},
        {"current reading",
         [](F& f) { return f.SetCurrentReading(Unit::First, 0x12345678); },
         0x10,
         {0x00, 0x78, 0x56, 0x34, 0x12}},
        {"current time",
         [](F& f) { return f.SetCurrentTime(Utc(2000, 1, 1, 0, 1, 0)); },
         0x04,
         {0x3C, 0x00, 0x00, 0x00}},
        {"operating mode", [](F& f) { return f.SetOperatingMode(OperatingMode::FixedMode); }, 0x1C, {0x03}},
        {"profile interval", [](F& f) { return f.SetProfileInterval(15); }, 0x0A, {0x0F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Without this the requests of earlier rows would still be in the list and the exact
        // comparison below would fail.
        endpoint.ClearRequests();
        EXPECT_EQ(c.Call(*facade), SetResponse::Ok);
        EXPECT_EQ(endpoint.Requests(), (std::vector<Request>{{c.Type, c.Body}}));
    }
}

TEST_F(ZelFacade, ASetReturnsTheEndpointsAnswerByteAsItCame) {
    // A refusal is a return value here, not an exception. The last row uses a byte tested under no
    // name of its own, to show that an unfamiliar answer is passed on as it is and not mapped to a
    // general failure.
    const std::vector<std::pair<uint8_t, SetResponse>> answers{
        {0x00, SetResponse::Ok},
        {0xFE, SetResponse::ChecksumError},
        {0xFF, SetResponse::CommandFailed},
        {0x05, static_cast<SetResponse>(5)},
    };
    for (const auto& [byte, expected] : answers) {
        SCOPED_TRACE(byte);
        // 0x0A is a set with a body and 0x64 an action without one, so both kinds of message are
        // checked against each answer.
        endpoint.SetOutcome(0x0A, byte);
        endpoint.SetOutcome(0x64, byte);
        EXPECT_EQ(facade->SetProfileInterval(30), expected);
        EXPECT_EQ(facade->EnterDiscoveryMode(), expected);
    }
    // Only the accepted set took effect.
    EXPECT_EQ(facade->GetProfileInterval(), 30);
}

TEST_F(ZelFacade, ArgumentsNoFrameCanCarryAreRefusedWithoutTraffic) {
    using F = TeskarZelIRCommunications;
    // Several rows sit just past a limit that is accepted elsewhere in these tests: time slot
    // 28799, flash address 0xFFFFFF, length 250 and, for the days, -1, which asks for as much
    // history as the download allows.
    const std::vector<std::pair<const char*, std::function<void(F&)>>> cases{
        {"time slot 28800", [](F& f) { f.SetTransmitTimeSlot(28800); }},
        {"flash address beyond 24 bits", [](F& f) { f.GetFlash(0x1000000, 1); }},
        {"flash length 251", [](F& f) { f.GetFlash(0, 251); }},
        {"PA table of five bytes",
         [](F& f) {
             const Bytes shortTable{1, 2, 3, 4, 5};
             f.SetRFPATable(shortTable);
         }},
        {"config registers 10 bytes short",
         [](F& f) {
             // The stream is 41 bytes long but stands at position 31, so 10 bytes can still be
             // read. The check must count what is left from the position, not the total length.
             auto s = std::make_shared<IO::MemoryStream>(Bytes(41));
             s->SetPosition(31);
             f.SetRFConfigRegisters(s);
         }},
        {"no config registers", [](F& f) { f.SetRFConfigRegisters(nullptr); }},
        {"time before the device epoch", [](F& f) { f.SetCurrentTime(Utc(1999, 12, 31, 23, 59, 59)); }},
        {"interval 0", [](F& f) { f.GetIntervalHistory(Unit::First, 1, 0); }},
        {"days below -1", [](F& f) { f.GetIntervalHistory(Unit::First, -2, 60); }},
    };
    for (const auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(call(*facade), Exception);
    }
    // Arguments are checked before the channel is touched. No request may arrive and, as the next
    // line shows, not even a wake-up burst, so a bad argument costs the endpoint nothing.
    EXPECT_TRUE(endpoint.Requests().empty());
    EXPECT_EQ(endpoint.WakeupCount(), 0);
}

// ---------------------------------------------------------------- round trips

TEST_F(ZelFacade, ConfigurationWrittenIsReadBack) {
    const DateTime time = Utc(2024, 5, 6, 7, 8, 9);
    EXPECT_EQ(facade->SetCurrentTime(time), SetResponse::Ok);
    EXPECT_EQ(endpoint.Time(), DateTimeExtensions::ToVarnokTime(time));
    EXPECT_EQ(facade->GetCurrentTime(), time);

    // A location that was never set decodes as invalid, so callers must test IsValid before
    // reading the coordinates.
    EXPECT_FALSE(facade->GetLocation().IsValid());
    // The coordinates travel as decimal digits, one per half byte, with D as the decimal point and
    // F as the minus sign. 43.123456 is 43 D1 23 45 60 00 and -123.456789 is F1 23 D4 56 78 90.
    // This is why six decimals survive the round trip.
    EXPECT_EQ(facade->SetLocation(GPSCoordinates(43.123456, -123.456789)), SetResponse::Ok);
    const auto location = facade->GetLocation();
    ASSERT_TRUE(location.IsValid());
    EXPECT_NEAR(*location.Latitude(), 43.123456, 1e-9);
    EXPECT_NEAR(*location.Longitude(), -123.456789, 1e-9);

    EXPECT_EQ(facade->SetSerialNumber(Unit::Second, 80000123), SetResponse::Ok);
    EXPECT_EQ(facade->GetSerialNumber(Unit::Second), 80000123u);
    // The first unit still has no serial number, which proves that the unit byte of the set was
    // honoured and the write did not reach both units.
    EXPECT_EQ(facade->GetSerialNumber(Unit::First), 0u);
    EXPECT_EQ(facade->SetCurrentReading(Unit::First, 5551212), SetResponse::Ok);
    EXPECT_EQ(facade->GetCurrentReading(Unit::First), 5551212u);
    // The forced read uses its own message but must return the same register that the set has just
    // written.
    EXPECT_EQ(facade->GetForceMeterRead(Unit::First), 5551212u);

    EXPECT_EQ(facade->SetMobileSchedule(Model::MobileScheduleData(15, 600)), SetResponse::Ok);
    EXPECT_EQ(facade->GetMobileSchedule().MobileStart, 600);
    EXPECT_EQ(facade->SetTransmitTimeSlot(0), SetResponse::Ok);
    EXPECT_EQ(facade->GetTransmitTimeSlot(), 0);
    EXPECT_EQ(facade->SetOperatingMode(OperatingMode::FixedMode), SetResponse::Ok);
    EXPECT_EQ(facade->GetOperatingMode(), OperatingMode::FixedMode);
    EXPECT_EQ(facade->SetRAMWord(0x2000, 0xBEEF), SetResponse::Ok);
    // The word is stored low byte first, so 0xBEEF puts EF at the given address and BE at the one
    // after it.
    EXPECT_EQ(endpoint.Ram(0x2000), 0xEF);
    EXPECT_EQ(endpoint.Ram(0x2001), 0xBE);
}

TEST_F(ZelFacade, TheExtendedStatusIsDecodedByTypeAndWrittenBackWithItsEdits) {
    // An encoder endpoint (type 1) reporting 7 dials.
    const Bytes raw{0x00, 0x01, 0x05, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
    endpoint.SetStatus(1, raw);
    const auto status = facade->GetExtendedStatus(Unit::Second);
    EXPECT_EQ(Bodies(0x13), (std::vector<Bytes>{{0x01}}));
    // The second status byte is the endpoint type and selects the class that is created. The cast
    // fails if the decoder picks another class, and the assertion then stops the test before the
    // pointer is used.
    const auto kpx = std::dynamic_pointer_cast<Model::KPXExtendedStatus>(status);
    ASSERT_NE(kpx, nullptr);
    // Seven dials count up to 9,999,999, so the register rolls over at 10 to the power of 7.
    EXPECT_EQ(kpx->EstimatedRollover(), 10'000'000u);
    EXPECT_FALSE(kpx->Tamper);

    kpx->Tamper = true;
    EXPECT_EQ(facade->SetExtendedStatus(*kpx, Unit::Second), SetResponse::Ok);
    // Tamper is bit 0x04 of the first status byte. The expected body is the original image with
    // that bit added and the unit byte in front, so bytes the caller did not edit must be written
    // back unchanged.
    Bytes expected = raw;
    expected[0] |= 0x04;
    expected.insert(expected.begin(), 0x01);
    EXPECT_EQ(Bodies(0x14), (std::vector<Bytes>{expected}));
    EXPECT_TRUE(facade->GetExtendedStatus(Unit::Second)->Tamper);
}

// ---------------------------------------------------------------- frame faults

TEST_F(ZelFacade, ABreakIsAnsweredByOneResendAfterThreeSeconds) {
    endpoint.SetSerialNumber(0, 42);
    endpoint.FailNext(Fault::Break);
    // Drops any earlier sleeps, so that the 3000 ms looked for below must come from this call.
    clock.ClearSleeps();
    EXPECT_EQ(facade->GetSerialNumber(Unit::First), 42u);
    // The original request and one resend. The caller sees just the value, not the break.
    EXPECT_EQ(endpoint.RequestsOf(0x05).size(), 2u);
    const auto sleeps = clock.Sleeps();
    // Searches the list instead of comparing it whole, which leaves room for other sleeps during
    // the same call.
    EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 3000), sleeps.end());
}

TEST_F(ZelFacade, BadRepliesFailClearly) {
    struct Case {
        Fault What;
        int Count;
        std::string Message;  // its start
    };
    // A single break is absorbed by the resend, so it takes two in a row for the error to reach
    // the caller. The other faults end the call on their first occurrence, hence a count of 1.
    // Each count is used up within its own row and no fault carries over into the next.
    const std::vector<Case> cases{
        {Fault::Break, 2, "Backing off IR communication because device has sent two breaks in a row."},
        {Fault::BadChecksum, 1, "Checksum Mismatch"},
        {Fault::WrongType, 1, "Response message type mismatch expected 05"},
        {Fault::ShortBody, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        endpoint.FailNext(c.What, c.Count);
        try {
            facade->GetSerialNumber(Unit::First);
            ADD_FAILURE() << "no error";
        } catch (const TimeoutException&) {
            // Time-outs have a handler of their own ahead of the general one, so a bad reply that
            // is reported as silence fails the row instead of passing as an ordinary error.
            ADD_FAILURE() << "a time-out";
        } catch (const Exception& e) {
            // Searching backwards from position 0 can match nowhere but at the start, so this is a
            // starts-with test. The empty text in the short-body row accepts any message.
            EXPECT_EQ(e.Message().rfind(c.Message, 0), 0u) << e.Message();
        }
    }
    // Silence is the one failure that is retried, and it ends as a time-out.
    endpoint.FailNext(Fault::Silent, 1);
    EXPECT_THROW(facade->GetSerialNumber(Unit::First), TimeoutException);
}

// ---------------------------------------------------------------- history

struct HistoryCase {
    // -1 asks for the longest history the firmware type allows.
    int32_t Days;
    uint16_t Interval;
    // The third part of the firmware version. Type 1 switches the download to the command with a
    // two-byte block index and raises the largest block count.
    uint8_t FirmwareType;
    int32_t Blocks;
};

TEST_F(ZelFacade, IntervalHistoryReadsBlockZeroUpToTheCountTheDaysNeed) {
    // A block holds 24 reads, and one block is added to those the days fill. One day of 15 minutes
    // is 96 reads, so 4 + 1 = 5 blocks. Ten days of 5 minutes are 2880 reads, so 121 blocks, which
    // type 1 delivers and type 0 cuts to 91. With -1 days the counts are 91 and 851.
    const std::vector<HistoryCase> cases{
        {1, 60, 0, 2},  {1, 15, 0, 5},   {0, 60, 0, 1},   {2, 5, 0, 25},
        {10, 5, 0, 91}, {-1, 15, 0, 91}, {10, 5, 1, 121}, {-1, 60, 1, 851},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Days) + " days of " + std::to_string(c.Interval) + " min, firmware type " +
                     std::to_string(c.FirmwareType));
        endpoint.SetFirmwareVersion(3, 1, c.FirmwareType);
        endpoint.ClearRequests();
        RecordingReporter reporter;
        const auto blocks = facade->GetIntervalHistory(Unit::Second, c.Days, c.Interval, reporter);
        ASSERT_TRUE(blocks.has_value());
        ASSERT_EQ(static_cast<int32_t>(blocks->size()), c.Blocks);
        EXPECT_EQ(reporter.MaxProgress(), c.Blocks);
        EXPECT_EQ(reporter.Style(), Services::ProgressStyle::Blocks);

        // One exchange per block, oldest index first, in the generation's form.
        const uint8_t type = c.FirmwareType == 1 ? 0x76 : 0x71;
        // The first request reads the firmware version, because the block command and the largest
        // count depend on it.
        std::vector<Request> expected{{0x01, {}}};
        // Step 0 is reported before the first block and step i + 1 once block i has arrived, so
        // the last step equals the maximum.
        std::vector<int32_t> steps{0};
        for (int32_t i = 0; i < c.Blocks; ++i) {
            Bytes body{0x01, static_cast<uint8_t>(i)};
            // The newer command sends the index in two bytes, low byte first. One byte ends at
            // 255, while the longest history here goes up to index 850, which is sent as 52 03.
            if (type == 0x76) body.push_back(static_cast<uint8_t>(i >> 8));
            expected.push_back({type, body});
            steps.push_back(i + 1);
            EXPECT_EQ((*blocks)[static_cast<std::size_t>(i)].BlockNumber(), static_cast<uint32_t>(i));
            EXPECT_EQ((*blocks)[static_cast<std::size_t>(i)].ProfileInterval, c.Interval);
        }
        EXPECT_EQ(endpoint.Requests(), expected);
        EXPECT_EQ(reporter.steps, steps);
    }
}

TEST_F(ZelFacade, IntervalHistoryBlocksComeBackRawAndFormatIntoFullReadings) {
    const uint32_t start = DateTimeExtensions::ToVarnokTime(Utc(2024, 3, 1, 0, 0, 0));
    // The register crosses a 20-bit boundary between the third and fourth read.
    const uint32_t first = 0x00FFFE0;
    // The second and third arguments are the unit and the block index. The parts rise by 10 each,
    // and the last one, 0x00008, is what remains of 0x100008 after the cut to 20 bits.
    endpoint.SetIntervalBlock(1, 0, 0, IntervalBlock(start, first, {0xFFFEA, 0xFFFF4, 0xFFFFE, 0x00008}));
    endpoint.SetStatus(0, {0x00, 0x01, 0x05, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00});

    auto blocks = facade->GetIntervalHistory(Unit::First, 1, 60);
    ASSERT_EQ(blocks.size(), 2u);
    auto& block = blocks[0];
    ASSERT_EQ(block.Reads().size(), 24u);
    // The first read carries 28 bits and is complete as downloaded. The later ones hold just their
    // low 20 bits, so their full value stays empty until FormatReadings has run.
    EXPECT_EQ(block.Reads()[0].FullReading, first);
    EXPECT_FALSE(block.Reads()[1].FullReading.has_value());
    EXPECT_EQ(block.Reads()[4].RawReading, 0x00008);
    EXPECT_FALSE(block.Reads()[5].Valid);
    // Block 1 was never planted. It is still part of the result, with its reads marked invalid, so
    // callers must check Valid and not rely on the number of blocks.
    EXPECT_FALSE(blocks[1].Reads()[0].Valid);

    // The status supplies the rollover needed to rebuild the high bits. The reference points into
    // `blocks`, so the readings are completed in place.
    block.FormatReadings(facade->GetExtendedStatus(Unit::First), block.ProfileInterval, nullptr);
    // The last value shows the carry: after 0x00FFFFE the partial read 0x00008 is lower, which is
    // taken as a step into the next 20-bit window and gives 0x0100008.
    const std::vector<uint32_t> full{first, 0x00FFFEA, 0x00FFFF4, 0x00FFFFE, 0x0100008};
    for (std::size_t i = 0; i < full.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(block.Reads()[i].FullReading, full[i]);
        // With an interval of 60 minutes read i falls i hours after the start of the block, so
        // read 0 has the block time itself.
        EXPECT_EQ(block.Reads()[i].ReadingDate, Utc(2024, 3, 1, static_cast<int>(i)));
        // Consumption is the difference from the previous read. Read 0 has no predecessor within
        // the block and is left out.
        if (i > 0) {
            EXPECT_EQ(block.Reads()[i].Consumption, 10);
        }
    }
}

TEST_F(ZelFacade, AGasEndpointReportingRolloverZeroStillCompletesItsHistory) {
    // Gas (type 2) with its 24-bit rollover field left at 0.
    endpoint.SetStatus(0, {0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    // Each read is 10 above the one before it, and the first step crosses a 20-bit boundary:
    // 0xFFFF8 + 10 is 0x100002, stored as 0x00002.
    endpoint.SetIntervalBlock(1, 0, 0, IntervalBlock(0, 0x00FFFF8, {0x00002, 0x0000C}));
    const auto status = facade->GetExtendedStatus(Unit::First);
    ASSERT_NE(std::dynamic_pointer_cast<Model::GasExtendedStatus>(status), nullptr);
    EXPECT_EQ(status->EstimatedRollover(), 0u);

    auto blocks = facade->GetIntervalHistory(Unit::First, 0, 60);
    ASSERT_EQ(blocks.size(), 1u);
    blocks[0].FormatReadings(status, 60, nullptr);
    // A rollover of 0 must mean that there is no known limit. The reading goes on into the next
    // window and is not wrapped, and the consumption is still computed.
    EXPECT_EQ(blocks[0].Reads()[1].FullReading, 0x0100002u);
    EXPECT_EQ(blocks[0].Reads()[2].FullReading, 0x010000Cu);
    EXPECT_TRUE(blocks[0].Reads()[2].Consumption.has_value());
}

TEST_F(ZelFacade, CancellingMidWayStopsTheDownloadAndReturnsNoList) {
    RecordingReporter reporter(3);
    reporter.canceled_ = true;  // left over from an earlier run: cleared at the start
    const auto blocks = facade->GetIntervalHistory(Unit::First, -1, 60, reporter);
    // With a reporter the result is optional, and cancelling leaves it empty instead of handing
    // back the blocks read so far. The overload without a reporter returns a plain list.
    EXPECT_FALSE(blocks.has_value());
    // The third step is reported once block 2 has arrived. Cancelling there leaves blocks 0 to 2
    // requested, and block 3 of the planned 91 is never asked for.
    EXPECT_EQ(endpoint.RequestsOf(0x71).size(), 3u);
    EXPECT_EQ(reporter.steps, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(reporter.MaxProgress(), 91);
}

TEST_F(ZelFacade, AFailingBlockEndsTheDownloadWithItsError) {
    // The firmware read and blocks 0 to 2 are answered; block 3 is not a history reply.
    endpoint.FailNext(Fault::WrongType, 1, 4);
    RecordingReporter reporter;
    try {
        facade->GetIntervalHistory(Unit::First, 1, 15, reporter);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Response message type mismatch expected 71");
    }
    // Three good blocks and the failing one. A reply of the wrong type is not asked for again,
    // unlike silence in the test on the scripted channel further down.
    EXPECT_EQ(endpoint.RequestsOf(0x71).size(), 4u);
    // The progress stays at the last block that arrived. The failed block does not count as a
    // step.
    EXPECT_EQ(reporter.Progress(), 3);
}

TEST_F(ZelFacade, OneHistoricalBlockIsAlwaysReadWithTheFirstGenerationCommand) {
    // Firmware type 1 would make a full download use 0x76. Reading a single block does not ask for
    // the version and must send 0x71 whatever is set here.
    endpoint.SetFirmwareVersion(3, 1, 1);
    endpoint.SetIntervalBlock(1, 1, 7, IntervalBlock(600, 123456, {123460}));
    const auto block = facade->GetHistoricalData(Unit::Second, 7);
    EXPECT_EQ(endpoint.Requests(), (std::vector<Request>{{0x71, {0x01, 0x07}}}));
    EXPECT_EQ(block.BlockNumber(), 7u);
    EXPECT_EQ(block.Reads()[0].FullReading, 123456u);
    // The block time is 600 seconds after the start of 2000, which is ten minutes past midnight.
    EXPECT_EQ(block.Reads()[0].ReadingDate, Utc(2000, 1, 1, 0, 10, 0));
    EXPECT_EQ(block.Reads()[1].RawReading, 123460 & 0xFFFFF);
}

// ---------------------------------------------------------------- clearing

TEST_F(ZelFacade, ClearingTheHistoryPassesThroughSleepAndBack) {
    const std::vector<std::pair<uint8_t, uint8_t>> cases{
        {3, 3},  // fixed mode returns to fixed mode
        {2, 2},  // mobile to mobile
        {4, 4},  // discovery to discovery
        {0, 2},  // asleep already: woken into mobile mode
    };
    for (const auto& [before, after] : cases) {
        SCOPED_TRACE(before);
        endpoint.SetOperatingMode(before);
        // Planted again for each row, because the row before has erased it. The check for 0xFF
        // bytes would otherwise hold without any clearing.
        endpoint.SetIntervalBlock(1, 0, 0, IntervalBlock(0, 1, {}));
        endpoint.ClearRequests();
        // Mode changes are not reset between rows, so the count is noted here and just the changes
        // added by this row are compared.
        const auto changesBefore = endpoint.ModeChanges().size();

        EXPECT_EQ(facade->ClearIntervalHistory(Unit::Second), SetResponse::Ok);
        const auto changes = endpoint.ModeChanges();
        // The endpoint enters mode 0 even when it was in mode 0 before: the last row expects the
        // change to 0 and then to 2.
        EXPECT_EQ(Bytes(changes.begin() + static_cast<std::ptrdiff_t>(changesBefore), changes.end()),
                  (Bytes{0, after}));
        EXPECT_EQ(endpoint.OperatingMode(), after);
        EXPECT_EQ(endpoint.IntervalBlock(1, 0, 0), Bytes(77, 0xFF));
        // Exactly three messages: read the mode, set it to 0, set the mode to return to. None of
        // them is a clear command, because the erasing happens when the endpoint enters sleep. The
        // mode must be read first, or there would be nothing to return to.
        EXPECT_EQ(endpoint.Requests(), (std::vector<Request>{{0x1B, {}}, {0x1C, {0x00}}, {0x1C, {after}}}));
    }
}

TEST_F(ZelFacade, ARefusedSleepIsReturnedAndTheModeIsLeftAlone) {
    endpoint.SetOperatingMode(3);
    endpoint.SetOutcome(0x1C, 0xFF);
    EXPECT_EQ(facade->ClearIntervalHistory(Unit::First), SetResponse::CommandFailed);
    // After a refused sleep the sequence ends at once. A second mode set would be pointless, as
    // the endpoint never left its mode.
    EXPECT_EQ(endpoint.RequestsOf(0x1C).size(), 1u);
    EXPECT_EQ(endpoint.OperatingMode(), 3);
}

TEST_F(ZelFacade, ARefusedReturnFromSleepIsReturned) {
    endpoint.SetOperatingMode(3);
    // The last argument lets one answer pass first, so the step into sleep is accepted and the
    // return is refused.
    endpoint.SetOutcome(0x1C, 0xFE, 1);
    EXPECT_EQ(facade->ClearIntervalHistory(Unit::First), SetResponse::ChecksumError);
    // Only the change to 0 took place, so the endpoint is still asleep when the call returns. A
    // caller who gets this answer has to set the mode again.
    EXPECT_EQ(endpoint.ModeChanges(), (Bytes{0}));
}

// ---------------------------------------------------------------- full readings

struct FullReadingCase {
    // The previous reading is complete, while the partial one holds just the low 20 bits. The
    // result has to borrow its high bits from the previous reading or from a neighbouring window.
    int32_t Previous;
    int32_t Partial;
    int32_t Rollover;
    int32_t Interval;
    int32_t Expected;
};

TEST(ZelHistoryFullReading, RebuildsTheHighBitsFromThePreviousReading) {
    // A lower partial read close to the previous one is a small step back and keeps its window,
    // while a much lower one means a carry: 0x1FFFFE followed by 0x00002 gives 0x200002. At
    // interval 15 a rise of up to 27000 is taken as consumption. One more is read as a step back,
    // so the result lands one window lower. Interval 0 allows no rise at all.
    const std::vector<FullReadingCase> cases{
        {0x0100005, 0x00003, 0, 15, 0x0100003},                  // same 20-bit window
        {0x01FFFFE, 0x00002, 0, 15, 0x0200002},                  // wrapped forward into the next window
        {0x0000002, 0xFFFFE, 0, 15, 0x00FFFFE},                  // backward below zero, rollover 0
        {0x0000002, 0xFFFFE, 10'000'000, 15, 0x09FFFFE},         // the same, rebuilt under the rollover
        {9'999'990, 0x0000A, 10'000'000, 15, 0x000000A},         // forward past the rollover
        {0x00FFFF0, 0x00005, 0, 15, 0x0100005},                  // forward, no rollover to wrap at
        {0x0100005, 0x00005, 0, 0, 0x0100005},                   // interval 0: no change stays put
        {0x0100005, 0x00006, 0, 0, 0x0000006},                   // interval 0: any rise reads as a wrap, no crash
        {0x0150000, 0x50000 + 27000, 0, 15, 0x0150000 + 27000},  // exactly at the limit
        {0x0150000, 0x50000 + 27001, 0, 15, 0x0050000 + 27001},  // one beyond it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Previous) + " / " + std::to_string(c.Partial));
        EXPECT_EQ(Model::HistoryBlock::CalculateFullReading(c.Previous, c.Partial, c.Rollover, c.Interval), c.Expected);
    }
}

// ---------------------------------------------------------------- channel ownership

// A scripted channel: silence is a time-out here, and disposal is counted.
class ZelFacadeOnFakeChannel : public ::testing::Test {
protected:
    // The endpoint answers on the scripted channel directly, without the configured serial channel
    // of the other fixture, so the writes and disposals counted on `fake` come from the facade
    // alone.
    void SetUp() override {
        endpoint.AttachTo(*fake);
        facade = std::make_unique<TeskarZelIRCommunications>(fake, clock);
    }

    ManualClock clock;
    std::shared_ptr<FakeChannel> fake = std::make_shared<FakeChannel>();
    SimulatedZelEndpoint endpoint;
    std::unique_ptr<TeskarZelIRCommunications> facade;
};

TEST_F(ZelFacadeOnFakeChannel, InstallsTheZelWakeUpSenderWithHalfASecondDelay) {
    // No exchange has taken place yet, so the sender and its delay must have been installed by the
    // constructor.
    EXPECT_NE(std::dynamic_pointer_cast<Zel::TeskarZelWakeUpSender>(fake->WakeupSender()), nullptr);
    EXPECT_EQ(fake->WakeupDelay(), 500);
}

TEST_F(ZelFacadeOnFakeChannel, SilenceIsATimeOutAndTheNextExchangeIsUnharmed) {
    endpoint.FailNext(Fault::Silent);
    EXPECT_THROW(facade->GetSerialNumber(Unit::First), TimeoutException);
    endpoint.FailNext(Fault::Silent);
    EXPECT_THROW(facade->GetForceMeterRead(Unit::First), TimeoutException);
    // Two calls, two writes: these reads are not repeated when the endpoint stays silent, and the
    // time-out goes straight to the caller.
    EXPECT_EQ(fake->Writes().size(), 2u);
    endpoint.SetSerialNumber(0, 7);
    // A third exchange on the same facade succeeds, so a time-out leaves nothing behind that would
    // disturb the next reply.
    EXPECT_EQ(facade->GetSerialNumber(Unit::First), 7u);
}

TEST_F(ZelFacadeOnFakeChannel, HistoryBlocksAreTriedTwiceWhenTheEndpointStaysSilent) {
    // The last argument skips the firmware read, so the silence hits the first try for block 0.
    endpoint.FailNext(Fault::Silent, 1, 1);
    const auto blocks = facade->GetIntervalHistory(Unit::First, 0, 60);
    EXPECT_EQ(blocks.size(), 1u);
    // Zero days need one block, so the second 0x71 request is the retry. A single silent reply
    // must not end a long download.
    EXPECT_EQ(endpoint.RequestsOf(0x71).size(), 2u);
}

TEST_F(ZelFacadeOnFakeChannel, DisposingTwiceDisposesTheChannelOnceAndLaterCallsFailCleanly) {
    EXPECT_FALSE(facade->Disposed());
    facade->Dispose();
    // A repeated call has to be harmless: the count below stays at 1.
    facade->Dispose();
    EXPECT_TRUE(facade->Disposed());
    EXPECT_EQ(fake->DisposeCount(), 1);
    EXPECT_THROW(facade->GetSerialNumber(Unit::First), ObjectDisposedException);
    EXPECT_THROW(facade->GetIntervalHistory(Unit::First, 1, 60), ObjectDisposedException);
    // Both calls fail before anything is written. For the history this means that not even the
    // firmware read goes out.
    EXPECT_TRUE(fake->Writes().empty());
}

TEST_F(ZelFacadeOnFakeChannel, DroppingTheFacadeReleasesTheChannelOnce) {
    facade.reset();
    // The fixture still holds the channel, so the facade must dispose of it explicitly in its
    // destructor and not rely on the last shared pointer going away.
    EXPECT_EQ(fake->DisposeCount(), 1);

    // The channel is kept in its own pointer so that its dispose count can still be read after the
    // facade is gone.
    auto other = std::make_shared<FakeChannel>();
    auto early = std::make_unique<TeskarZelIRCommunications>(other, clock);
    early->Dispose();
    early.reset();
    EXPECT_EQ(other->DisposeCount(), 1) << "an early Dispose is not repeated on destruction";
}

}  // namespace
