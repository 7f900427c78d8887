// Device clock, meter read interval and M-Bus report models.
#include <gtest/gtest.h>

#include <random>

#include "core/Exceptions.hpp"
#include "platform/model/CalendarTimeModels.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "support/core/TimeZone.hpp"
#include "support/core/Utc.hpp"
#include "support/platform/KeyModelPackets.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using namespace Varnok::Pelagon::Model;
using Testing::ReceivedPacket;
using Testing::ReceivedParameter;
using Testing::Utc;

namespace {

// Writes the low byte first, the order in which the device values are decoded here. For 86400,
// which is 0x00015180, the result is 80 51 01 00.
std::vector<uint8_t> U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

}  // namespace

// The device counts seconds from the start of 2000 in UTC, so 86400 is one day later. The largest
// value must be read as unsigned to reach the year 2136; as a signed number it would be -1.
TEST(CalendarTimeModel, DeviceSecondsToUtc) {
    struct Case {
        uint32_t seconds;
        DateTime utc;
        std::string text;
    };
    const Case cases[] = {
        {0, Utc(2000, 1, 1), "2000-01-01T00:00:00.0000000Z"},
        {86400, Utc(2000, 1, 2), "2000-01-02T00:00:00.0000000Z"},
        {0xFFFFFFFF, Utc(2136, 2, 7, 6, 28, 15), "2136-02-07T06:28:15.0000000Z"},
    };
    for (const auto& c : cases) {
        CalendarTimeModel model(ReceivedParameter(0x1C, U32(c.seconds)));
        EXPECT_EQ(model.CalendarTime, c.seconds);
        // The lines below dereference the optional, so the test has to stop here if it is unset.
        ASSERT_TRUE(model.DateTimeUtc());
        EXPECT_EQ(model.DateTimeUtc()->Ticks(), c.utc.Ticks());
        // Ticks alone do not say which zone they are meant in, so the kind is checked separately.
        EXPECT_EQ(model.DateTimeUtc()->Kind(), DateTimeKind::Utc);
        EXPECT_EQ(model.DateTimeUtcText(), c.text);
    }
}

// A model that never received a parameter and one that received an empty parameter must look the
// same to callers.
TEST(CalendarTimeModel, WithoutValueGivesNoTimes) {
    for (const auto& model : {CalendarTimeModel(), CalendarTimeModel(ReceivedParameter(0x1C, {}))}) {
        EXPECT_FALSE(model.CalendarTime);
        EXPECT_FALSE(model.DateTimeUtc());
        EXPECT_FALSE(model.DateTimeLocal());
        EXPECT_FALSE(model.DateTimeUtcText());
    }
}

// The expected hours for local times hold only in Central European Time, one hour ahead of UTC in
// winter and two in summer, so these tests need the fixture's zone.
class CalendarTimeLocalTest : public Testing::CentralEuropeanTimeTest {};

TEST_F(CalendarTimeLocalTest, FromADateTime) {
    // The 900 milliseconds are cut off and not rounded: 1.9 seconds after the epoch is stored as
    // 1.
    EXPECT_EQ(CalendarTimeModel(Utc(2000, 1, 1, 0, 0, 1, 900)).CalendarTime, 1u);
    EXPECT_EQ(CalendarTimeModel(Utc(2024, 5, 1, 12)).DateTimeUtcText(), "2024-05-01T12:00:00.0000000Z");
    // Unspecified counts as local: 01:00 in Central Europe in winter is midnight UTC.
    EXPECT_EQ(CalendarTimeModel(DateTime(2000, 1, 1, 1, 0, 0, 0, DateTimeKind::Unspecified)).CalendarTime, 0u);
    // In July the zone is two hours ahead, so 14:00 local is 12:00 UTC, and converting back must
    // restore 14.
    const CalendarTimeModel summer(DateTime(2024, 7, 1, 14, 0, 0, 0, DateTimeKind::Local));
    EXPECT_EQ(summer.DateTimeUtc()->Hour(), 12);
    EXPECT_EQ(summer.DateTimeLocal()->Hour(), 14);
    try {
        // One second before the epoch would be -1, which an unsigned count cannot hold, so the
        // constructor must throw instead of wrapping to a date in 2136.
        CalendarTimeModel early(Utc(1999, 12, 31, 23, 59, 59));
        FAIL() << "a time before the device epoch was accepted";
    } catch (const ArgumentOutOfRangeException& e) {
        EXPECT_NE(std::string(e.what()).find("Endpoint Date Time precedes minimum value"), std::string::npos);
    }
}

TEST(CalendarTimeModel, DateTimeRoundTripsThroughDeviceSeconds) {
    // The fixed seed gives the same 500 values on each run, so a failure can be repeated. The
    // generator yields full 32-bit numbers, which covers dates over the whole device range.
    std::mt19937 random(20240501);
    for (int i = 0; i < 500; ++i) {
        const uint32_t seconds = random();
        const CalendarTimeModel decoded(ReceivedParameter(0x1C, U32(seconds)));
        const CalendarTimeModel again(*decoded.DateTimeUtc());
        ASSERT_EQ(again.CalendarTime, seconds);
        // The local time has to be converted back to UTC before counting; otherwise the result
        // would be off by the zone offset.
        ASSERT_EQ(CalendarTimeModel(*decoded.DateTimeLocal()).CalendarTime, seconds);
    }
}

TEST(MeterReadIntervalModel, SecondsAndText) {
    const MeterReadIntervalModel model(ReceivedParameter(0x0203, U32(900)));
    EXPECT_TRUE(model.IsValid());
    EXPECT_EQ(model.Value, 900u);
    EXPECT_EQ(model.Formatted(), "900 sec");
    // Stays in seconds even when the value is a whole number of hours.
    EXPECT_EQ(MeterReadIntervalModel(ReceivedParameter(0x0203, U32(3600))).Formatted(), "3600 sec");
    const MeterReadIntervalModel none;
    EXPECT_FALSE(none.IsValid());
    // Without a value only the suffix is left, including its leading space, so callers should
    // check IsValid before showing the text.
    EXPECT_EQ(none.Formatted(), " sec");
}

// Several link types share one name, so the number cannot be recovered from the text. The codes 7,
// 0x80 and 0xFF all fall into the Unsupported group.
TEST(MbusReportModel, LinkTypeNames) {
    const std::pair<uint8_t, std::string> cases[] = {
        {0, "None"},
        {1, "868.95 MHz Radio"},
        {3, "868.95 MHz Radio"},
        {8, "868.95 MHz Radio"},
        {2, "434.475 MHz Radio"},
        {9, "434.475 MHz Radio"},
        {10, "No Radio"},
        {0xF0, "Wired"},
        {0xFF, "Unsupported"},
        {7, "Unsupported"},
        {0x80, "Unsupported"},
    };
    for (const auto& [linkType, name] : cases) {
        // A two-byte sub-key is placed before the link type, so the model has to step over it by
        // its length to find the right one.
        const MbusReportModel model(ReceivedPacket([&](PelagonPacketBuilder& b) {
            b.Parameters.AddSubKey(0x0312, [&](PelagonSubKeyValueBuilder& s) {
                s.Add(MbusReportSubKey::MbusVer, uint16_t{0x0102});
                s.Add(MbusReportSubKey::LinkType, linkType);
            });
        }));
        EXPECT_EQ(model.LinkType, linkType);
        EXPECT_EQ(model.LinkTypeName(), name);
    }
}

TEST(MbusReportModel, MissingTwiceOrEmptyLinkType) {
    const auto report = [](const std::function<void(PelagonSubKeyValueBuilder&)>& fill) {
        return ReceivedPacket([&](PelagonPacketBuilder& b) { b.Parameters.AddSubKey(0x0312, fill); });
    };
    // The report is present but holds another sub-key. The link type falls back to 0, which reads
    // as None, while Parameter is set and so tells this case from a missing report.
    MbusReportModel model(report([](PelagonSubKeyValueBuilder& s) { s.Add(MbusReportSubKey::LinkState, uint8_t{3}); }));
    EXPECT_EQ(model.LinkType, 0);
    EXPECT_EQ(model.LinkTypeName(), "None");
    EXPECT_TRUE(model.Parameter);

    MbusReportModel twice(report([](PelagonSubKeyValueBuilder& s) {
        s.Add(MbusReportSubKey::LinkType, uint8_t{3});
        s.Add(MbusReportSubKey::LinkType, uint8_t{4});
    }));
    // With two entries neither 3 nor 4 wins; the result is 0, the same as for a missing link type.
    EXPECT_EQ(twice.LinkType, 0);

    MbusReportModel empty(report([](PelagonSubKeyValueBuilder& s) { s.Add(MbusReportSubKey::LinkType); }));
    // A sub-key that is present without a value gives 0xFF instead, which the name table above
    // shows as Unsupported.
    EXPECT_EQ(empty.LinkType, 0xFF);
}

// The false result does not mean that nothing was added: the call still appends a parameter to the
// builder.
TEST(MbusReportModel, ProgramBuilderAsksForTheLinkType) {
    MbusReportModel model;
    // A value that would stand out in the bytes sent. The payload checked below is 01 00, so the
    // model's own link type is not written to the device.
    model.LinkType = 0xF0;
    PelagonPacketBuilder builder;
    EXPECT_FALSE(model.AppendProgramBuilder(builder));
    // Builds the frame and parses it again, so the checks see what would be sent and not the
    // builder's internal state.
    const auto sent = PelagonPacket(PelagonFramingPacket::Create(builder.Build()));
    ASSERT_EQ(sent.Parameters.size(), 1u);
    EXPECT_EQ(sent.Parameters.at(0)->KeyValue, 0x0312);
    ASSERT_EQ(sent.Parameters.at(0)->Length, 2);
    EXPECT_EQ(sent.Parameters.at(0)->Data->Read(2), (std::vector<uint8_t>{0x01, 0x00}));

    // A new builder is needed, because the first one already holds a parameter and index 0 would
    // refer to that one.
    PelagonPacketBuilder read;
    EXPECT_TRUE(model.AppendReadBuilder(read));
    const auto readSent = PelagonPacket(PelagonFramingPacket::Create(read.Build()));
    EXPECT_EQ(readSent.Parameters.at(0)->KeyValue, 0x0312);
    // A read sends the bare key with no value, unlike the two bytes of the program request.
    EXPECT_EQ(readSent.Parameters.at(0)->Length, 0);
}
