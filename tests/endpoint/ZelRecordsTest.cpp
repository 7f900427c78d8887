// The Zel records: their wire layouts both ways, their derived values and
// their range checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/DateTime.hpp"
#include "core/Exceptions.hpp"
#include "core/io/MemoryStream.hpp"
#include "endpoint/zel/ir/IRFlowRateResultParser.hpp"
#include "endpoint/zel/model/BootLoaderFirmwareVersionModel.hpp"
#include "endpoint/zel/model/CommunicationTestDataBlock.hpp"
#include "endpoint/zel/model/CommunicationTestModeData.hpp"
#include "endpoint/zel/model/FCCTestData.hpp"
#include "endpoint/zel/model/FirmwareVersion.hpp"
#include "endpoint/zel/model/FixedConfiguration.hpp"
#include "endpoint/zel/model/FlowRateResults.hpp"
#include "endpoint/zel/model/MobileConfiguration.hpp"
#include "endpoint/zel/model/MobileScheduleData.hpp"
#include "endpoint/zel/model/NetworkPingDetail.hpp"
#include "endpoint/zel/model/RFStats.hpp"
#include "endpoint/zel/model/ReceiveTestData.hpp"
#include "endpoint/zel/model/TransmissionTest.hpp"
#include "support/core/Utc.hpp"

namespace {

using namespace Varnok::Communication::Teskar::Zel;
using namespace Varnok::Communication::Teskar::Zel::Model;
using Varnok::DateTime;
using Varnok::DateTimeKind;
using Varnok::IO::MemoryStream;
using Bytes = std::vector<uint8_t>;

using Varnok::Testing::Utc;

// Serialises a record through its WriteTo into a fresh stream, so the result holds that record's
// bytes and nothing else. RFStats names its writer WriteToStream and therefore can't go through
// this helper.
template <class Record>
Bytes Written(const Record& record) {
    MemoryStream stream;
    record.WriteTo(stream);
    return stream.ToArray();
}

// The third byte is the type and decides together with the version. In these rows type 2 is Zel at
// 2.12 and 2.13 but wireless M-Bus at 2.14 and 3.13, type 0 is Zel at both versions tried, and
// types 1 and 4 are neither.
TEST(ZelRecords, FirmwareVersionTellsZelFromWirelessMBus) {
    struct Case {
        Bytes bytes;
        bool zel;
        bool wmbus;
    };
    const std::vector<Case> cases{
        {{2, 13, 2}, true, false}, {{2, 12, 2}, true, false}, {{2, 14, 2}, false, true},  {{3, 13, 2}, false, true},
        {{0, 0, 0}, true, false},  {{9, 9, 0}, true, false},  {{2, 13, 1}, false, false}, {{2, 13, 4}, false, false},
    };
    for (const auto& row : cases) {
        const FirmwareVersion version(row.bytes);
        // The version text leaves out the type, so the trace adds it; otherwise the three 2.13
        // rows would look alike.
        SCOPED_TRACE(version.ToString() + " type " + std::to_string(row.bytes[2]));
        EXPECT_EQ(version.IsTeskarZel(), row.zel);
        EXPECT_EQ(version.IsTeskarWMBus(), row.wmbus);
        EXPECT_EQ(version.ToArray(), row.bytes);
    }
    EXPECT_EQ(FirmwareVersion(Bytes{2, 13, 2}).ToString(), "2.13");
}

// Exactly three bytes are consumed, which leaves 0x99 for whatever is read next. When the type
// byte is absent, construction still succeeds and the type becomes 0xFF instead of raising an
// error.
TEST(ZelRecords, FirmwareVersionReadsItsThreeBytesAndAMissingTypeAsTheStreamGivesIt) {
    MemoryStream stream(Bytes{1, 20, 4, 0x99});
    const FirmwareVersion version(stream);
    EXPECT_EQ(version.ToString(), "1.20");
    EXPECT_EQ(version.Type, FirmwareType::Valve);
    EXPECT_EQ(stream.Position(), 3);
    EXPECT_EQ(FirmwareVersion(Bytes{1, 2}).Type, static_cast<FirmwareType>(0xFF));
}

// Unlike the firmware version, the boot loader text shows its third byte, after a hyphen.
TEST(ZelRecords, BootLoaderVersionText) {
    MemoryStream stream(Bytes{2, 13, 1});
    EXPECT_EQ(BootLoaderFirmwareVersionModel(stream).ToString(), "2.13-1");
}

// The time is four bytes, low byte first, in seconds from 2000-01-01, so 0x3C is one minute past
// midnight. The schedule start is the only other multi-byte field: 02 01 reads as 0x0102.
TEST(ZelRecords, MobileConfigurationLayoutBothWays) {
    // 2000-01-01 00:01:00, interval 5, start 0x0102, backup 7, mobile interval 8, power 9.
    const Bytes bytes{0x3C, 0x00, 0x00, 0x00, 0x05, 0x02, 0x01, 0x07, 0x08, 0x09};
    const MobileConfiguration config(bytes);
    EXPECT_EQ(config.EndpointPreviousDateTime, Utc(2000, 1, 1, 0, 1, 0));
    EXPECT_EQ(config.Interval, 5);
    EXPECT_EQ(config.MobileScheduleStart, 0x0102);
    EXPECT_EQ(config.MobileBackupTime, 7);
    EXPECT_EQ(config.MobileInterval, 8);
    EXPECT_EQ(config.MobilePowerLevel, 9);
    EXPECT_EQ(config.ToArray(), bytes);
    EXPECT_EQ(config.ToString(), "3C-00-00-00-05-02-01-07-08-09");

    // With no date assigned the time field is written as four zero bytes. The same zeros read back
    // as 2000-01-01, so the wire form can't tell the two cases apart.
    MobileConfiguration none;
    none.Interval = 0x0A;
    EXPECT_EQ(none.ToString(), "00-00-00-00-0A-00-00-00-00-00");

    // Device time 0 is still a date once read.
    EXPECT_EQ(MobileConfiguration(Bytes(10, 0)).EndpointPreviousDateTime, Utc(2000, 1, 1));
}

// The flag passed to the constructor selects the layout, as the same five bytes are accepted
// either way. Without it four bytes are read and written and the offset stays 0; with it the fifth
// byte, 0x2A, is included. The slot is low byte first: 10 0E is 0x0E10, or 3600.
TEST(ZelRecords, FixedConfigurationReadsTheEmergencyOffsetOnlyForTheSecondGeneration) {
    const Bytes five{0x10, 0x0E, 0x0F, 0x03, 0x2A};
    MemoryStream first(five);
    const FixedConfiguration gen1(first, false);
    EXPECT_EQ(first.Position(), 4);
    EXPECT_EQ(gen1.TimeSlot, 3600);
    EXPECT_EQ(gen1.Interval, 15);
    EXPECT_EQ(gen1.PowerLevel, 3);
    EXPECT_EQ(gen1.EmergencyOffset, 0);
    EXPECT_FALSE(gen1.IsGen2());
    EXPECT_EQ(Written(gen1), Bytes(five.begin(), five.begin() + 4));
    EXPECT_EQ(gen1.ToString(), "10-0E-0F-03");

    MemoryStream second(five);
    const FixedConfiguration gen2(second, true);
    EXPECT_EQ(second.Position(), 5);
    EXPECT_EQ(gen2.EmergencyOffset, 0x2A);
    EXPECT_EQ(Written(gen2), five);

    // An ordinary copy stays whole; the settings copy keeps the shared three.
    EXPECT_EQ(FixedConfiguration(gen2).ToArray(), five);
    // The settings copy also drops the generation flag, so it writes four bytes even though its
    // source wrote five.
    const auto settings = FixedConfiguration::CopyOf(gen2);
    EXPECT_FALSE(settings.IsGen2());
    EXPECT_EQ(settings.EmergencyOffset, 0);
    EXPECT_EQ(settings.ToArray(), Bytes(five.begin(), five.begin() + 4));
}

// Multi-byte fields go out low byte first in these records. In the schedule, 2C 01 is 0x012C, or
// 300, and a default one writes interval 5 and start 0.
TEST(ZelRecords, SmallRecordsWriteTheirLayouts) {
    EXPECT_EQ(Written(MobileScheduleData()), (Bytes{0x05, 0x00, 0x00, 0x00}));
    MemoryStream schedule(Bytes{0x0A, 0x00, 0x2C, 0x01});
    const MobileScheduleData read(schedule);
    EXPECT_EQ(read.MobileInterval, 10);
    EXPECT_EQ(read.MobileStart, 300);

    RFStats stats;
    stats.TXCounter = 0x01020304;
    // The top bit is set here, so the round trip covers the upper half of the 32-bit range too.
    stats.FalseLkCnt = 0xA0B0C0D0;
    MemoryStream statsStream;
    stats.WriteToStream(statsStream);
    ASSERT_EQ(statsStream.Length(), 24);
    // Writing leaves the position at the end, so the stream has to be rewound before the record
    // can be read back.
    statsStream.SetPosition(0);
    const RFStats back(statsStream);
    EXPECT_EQ(back.TXCounter, 0x01020304u);
    EXPECT_EQ(back.FalseLkCnt, 0xA0B0C0D0u);
    // A counter that was never assigned comes back as zero, which shows that the two assigned ones
    // don't spill into it.
    EXPECT_EQ(back.RXCounter, 0u);

    // Distinct byte values make a swapped field visible: test, channel, timeout as 33 22, then
    // power level.
    TransmissionTest transmission;
    transmission.TransmitTest = TXTest::ContinuousModulated;
    transmission.Channel = 0x11;
    transmission.Timeout = 0x2233;
    transmission.Powerlevel = PowerLevel::Fixed;
    EXPECT_EQ(Written(transmission), (Bytes{0x03, 0x11, 0x33, 0x22, 0x01}));

    ReceiveTestData receive;
    receive.RxTest = ReceiveTestData::RXTest::MobileMessageDataRate;
    receive.Channel = 0x11;
    receive.Timeout = 0x2233;
    receive.SerialNumber = 0x44556677;
    EXPECT_EQ(Written(receive), (Bytes{0x02, 0x11, 0x33, 0x22, 0x77, 0x66, 0x55, 0x44}));

    // Only the test type reaches the wire; the 60 and the 500 given to the constructor are not
    // written.
    EXPECT_EQ(Written(FCCTestData(FCCTestData::FCCTestType::LargeDataTransfer, 60, 500)), Bytes{0x03});
}

// Both limits are inclusive, and each row tries the values just inside and just outside them:
// channel 1 to 50, transmit power 10 to 30. Push and delay take only 0 or 1.
TEST(ZelRecords, CommunicationTestModeRangesRefuseAndKeepTheOldValue) {
    struct Case {
        const char* name;
        // Pointers to the setter and getter let one loop exercise all four properties.
        void (CommunicationTestModeData::*set)(uint8_t);
        uint8_t (CommunicationTestModeData::*get)() const;
        std::vector<uint8_t> accepted;
        std::vector<uint8_t> refused;
        // The text is compared letter for letter, so rewording a message in the class means
        // changing it here too.
        const char* message;
    };
    const std::vector<Case> cases{
        {"channel",
         &CommunicationTestModeData::SetChannel,
         &CommunicationTestModeData::Channel,
         {1, 50},
         {0, 51},
         "Communication Test Mode Channel out of range"},
        {"transmit power",
         &CommunicationTestModeData::SetGwTxPwr,
         &CommunicationTestModeData::GwTxPwr,
         {10, 30},
         {9, 31},
         "Communication Test Mode Gateway transmit power out of range"},
        {"push",
         &CommunicationTestModeData::SetGwPush,
         &CommunicationTestModeData::GwPush,
         {0, 1},
         {2, 255},
         "Communication Test Mode Push out of range"},
        {"delay",
         &CommunicationTestModeData::SetGwDelay,
         &CommunicationTestModeData::GwDelay,
         {0, 1},
         {2},
         "Communication Test Model Gateway delay out of range"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        CommunicationTestModeData data;
        for (uint8_t value : row.accepted) {
            (data.*row.set)(value);
            EXPECT_EQ((data.*row.get)(), value);
        }
        // The last accepted value is the one that must survive, for example channel 50 after both
        // 0 and 51 are refused.
        const uint8_t kept = (data.*row.get)();
        for (uint8_t value : row.refused) {
            try {
                (data.*row.set)(value);
                // This records a failure without leaving the loop, so the remaining values are
                // still tried. An exception of another type isn't caught here and fails the test.
                ADD_FAILURE() << "accepted " << int(value);
            } catch (const Varnok::ArgumentException& e) {
                EXPECT_STREQ(e.what(), row.message);
            }
            EXPECT_EQ((data.*row.get)(), kept);
        }
    }
}

// A slot counts as unfilled when it is all 0xFF. For the four-byte time that means every byte: FF
// FF FF FE is still a filled time, whereas a single 0xFF is enough to leave any of the one-byte
// fields empty.
TEST(ZelRecords, CommunicationTestDataBlockIsCompleteOnlyWhenEverySlotIsFilled) {
    struct Case {
        Bytes bytes;
        bool complete;
    };
    const std::vector<Case> cases{
        {{0x3C, 0, 0, 0, 7, 0x50, 0x60}, true},     {{0xFF, 0xFF, 0xFF, 0xFF, 7, 0x50, 0x60}, false},
        {{0x3C, 0, 0, 0, 0xFF, 0x50, 0x60}, false}, {{0x3C, 0, 0, 0, 7, 0xFF, 0x60}, false},
        {{0x3C, 0, 0, 0, 7, 0x50, 0xFF}, false},    {{0xFF, 0xFF, 0xFF, 0xFE, 7, 0x50, 0x60}, true},
    };
    for (const auto& row : cases) {
        MemoryStream stream(row.bytes);
        EXPECT_EQ(CommunicationTestDataBlock(stream).Complete, row.complete);
    }
    // A default block looks like an unfilled one, with 0xFF in its one-byte fields rather than
    // zero.
    const CommunicationTestDataBlock empty;
    EXPECT_FALSE(empty.Complete);
    EXPECT_EQ(empty.Channel, 0xFF);
    EXPECT_EQ(empty.GwRSSI, 0xFF);
    EXPECT_EQ(empty.EndpointRSSI, 0xFF);
}

// The end time is derived, not sent: 2016 intervals span exactly seven days, which makes each one
// 300 seconds, so a start on 1 January ends on 8 January. The reply has no serial number, hence
// the empty optional.
TEST(ZelRecords, FlowRateResultsFromTheInfraredReply) {
    // 2016 intervals, min 1, max 9, total 10000, start 2024-01-01 00:00 UTC.
    const Bytes reply{0xE0, 0x07, 0x01, 0x00, 0x09, 0x00, 0x10, 0x27, 0x00, 0x00, 0x00, 0xBD, 0x24, 0x2D};
    MemoryStream stream(reply);
    IRFlowRateResultParser parser(stream);
    const FlowRateResults results(parser);
    EXPECT_EQ(results.StartTime, Utc(2024, 1, 1));
    EXPECT_EQ(results.EndTime, Utc(2024, 1, 8));
    EXPECT_TRUE(results.IsDone());
    EXPECT_FALSE(results.IsEmpty());
    EXPECT_FALSE(results.SerialNumber.has_value());
    // Stored start first, then intervals, minimum, maximum, total.
    EXPECT_EQ(results.ToArray(),
              (Bytes{0x00, 0xBD, 0x24, 0x2D, 0xE0, 0x07, 0x01, 0x00, 0x09, 0x00, 0x10, 0x27, 0x00, 0x00}));

    // Zero intervals add nothing to the start, so both times coincide and the result counts as
    // empty, not done.
    MemoryStream zeros(Bytes(14, 0));
    IRFlowRateResultParser zeroParser(zeros);
    const FlowRateResults empty(zeroParser);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.IsDone());
    EXPECT_EQ(empty.EndTime, empty.StartTime);
}

// The gateway serial is low byte first: 4E 61 BC 00 is 0x00BC614E, or 12345678. Its signal
// strength is a signed byte, so 0xB5 is 181 - 256 = -75. The tenth byte, 0xEE, must stay unread,
// and the time of receipt comes from the caller, not the payload.
TEST(ZelRecords, NetworkPingDetailReadsNineBytesWithASignedGatewayRssi) {
    MemoryStream payload(Bytes{0x4E, 0x61, 0xBC, 0x00, 0xB5, 0x07, 0x01, 0x02, 0x40, 0xEE});
    const auto received = Utc(2024, 5, 6, 7, 8, 9);
    NetworkPingDetail detail(payload, received);
    EXPECT_EQ(payload.Position(), 9);
    EXPECT_EQ(detail.GatewaySerialNumber(), 12345678u);
    EXPECT_EQ(detail.GatewayRSSI(), -75);
    EXPECT_EQ(detail.GatewayChannel(), 7);
    EXPECT_EQ(detail.UnusedByte1(), 1);
    EXPECT_EQ(detail.UnusedByte2(), 2);
    EXPECT_EQ(detail.EndpointRSSI(), 0x40);
    EXPECT_EQ(detail.PacketReceived(), received);
    EXPECT_FALSE(detail.IsBroadcast);

    // A detail can also be built from just a serial number and a time; the endpoint signal
    // strength is then 0.
    const NetworkPingDetail bare(42, received);
    EXPECT_EQ(bare.GatewaySerialNumber(), 42u);
    EXPECT_EQ(bare.EndpointRSSI(), 0);
}

}  // namespace
