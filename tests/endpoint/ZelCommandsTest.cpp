// The Zel infrared command set against a scripted endpoint: every request
// frame byte for byte, every reply decoded, and the failures that must come
// before any traffic or instead of reading past a reply.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/ByteArrayExtensions.hpp"
#include "core/DateTime.hpp"
#include "core/EnumNames.hpp"
#include "core/Exceptions.hpp"
#include "core/io/MemoryStream.hpp"
#include "endpoint/common/GPSCoordinates.hpp"
#include "endpoint/common/Status.hpp"
#include "endpoint/zel/history/HistoryBlockParsers.hpp"
#include "endpoint/zel/ir/ActionCommands.hpp"
#include "endpoint/zel/ir/BootloadEndpointCommand.hpp"
#include "endpoint/zel/ir/GPSCoordinatesCommand.hpp"
#include "endpoint/zel/ir/HistoricalDataCommand.hpp"
#include "endpoint/zel/ir/IdentityCommands.hpp"
#include "endpoint/zel/ir/MemoryCommands.hpp"
#include "endpoint/zel/ir/RadioCommands.hpp"
#include "endpoint/zel/ir/ReadingCommands.hpp"
#include "endpoint/zel/ir/ScheduleCommands.hpp"
#include "endpoint/zel/ir/TeskarZelWakeUpSender.hpp"
#include "endpoint/zel/ir/TestCommands.hpp"
#include "sim/transport/FakeChannel.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/Utc.hpp"

namespace {

using namespace Varnok::Communication::Teskar;
using namespace Varnok::Communication::Teskar::Zel;
using namespace Varnok::Communication::Teskar::Zel::IR;
using Varnok::DateTime;
using Varnok::Communication::IRawCommunications;
using Varnok::Testing::FakeChannel;
using Varnok::Testing::ManualClock;
using Varnok::Testing::Utc;
using Bytes = std::vector<uint8_t>;
using Clock = Varnok::Services::IClock&;

// The sum is taken in 32 bits and cut to its low byte, so it equals the sum modulo 256.
uint8_t Sum(std::span<const uint8_t> bytes) {
    uint32_t sum = 0;
    for (uint8_t b : bytes) sum += b;
    return static_cast<uint8_t>(sum);
}

// The length byte counts what follows it: the type, the body and the closing sum, hence body size
// plus 2. The sum covers all bytes before it, the start byte included. Type 0x01 with no body and
// start 0xB4 gives B4 02 01 B7. A body may have at most 253 bytes, or the length no longer fits
// its byte.
Bytes Frame(uint8_t start, uint8_t type, const Bytes& body) {
    Bytes frame{start, static_cast<uint8_t>(body.size() + 2), type};
    frame.insert(frame.end(), body.begin(), body.end());
    frame.push_back(Sum(frame));
    return frame;
}

// Requests and replies differ only in the start byte, 0xB4 against 0x4B, so one builder serves
// both directions.
Bytes RequestFrame(uint8_t type, const Bytes& body) { return Frame(0xB4, type, body); }
Bytes ReplyFrame(uint8_t type, const Bytes& body) { return Frame(0x4B, type, body); }

// A scripted endpoint: answers each frame it is sent with the next queued
// body, under the request's type unless told otherwise; silent once the
// queue is empty.
class ScriptedEndpoint {
public:
    // The responder keeps a pointer to this object, so the endpoint must stay where it was built;
    // a copy or a moved object would leave the channel calling into the old one.
    ScriptedEndpoint() {
        channel.SetResponder([this](std::span<const uint8_t> written) -> Bytes {
            // Offset 2 is the type byte that the reply echoes, so a shorter write cannot be
            // answered. An empty vector stands for silence.
            if (replies_.empty() || written.size() < 3) return {};
            // The pair is copied out before pop_front; a reference to the front would dangle after
            // it.
            auto [type, body] = replies_.front();
            replies_.pop_front();
            return ReplyFrame(type.value_or(written[2]), body);
        });
    }

    // Replies are used in the order they are queued, one for each write, so a command that repeats
    // its request takes the reply meant for the next one. Leaving the type out echoes the
    // request's type.
    void Reply(Bytes body, std::optional<uint8_t> type = std::nullopt) { replies_.push_back({type, std::move(body)}); }

    FakeChannel channel;
    ManualClock clock;

private:
    std::deque<std::pair<std::optional<uint8_t>, Bytes>> replies_;
};

template <class E>
std::string Name(E value) {
    return Varnok::ToString(value);
}

std::string Hex(std::span<const uint8_t> bytes) { return Varnok::ByteArrayExtensions::ToHexString(bytes); }

// Bytes count up from the first value and wrap after 0xFF. Because neighbours differ, a body cut
// or shifted by one byte does not compare equal.
Bytes Range(uint8_t first, std::size_t count) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

// Takes what lies between the stream's position and its end, so the result also shows where the
// command left the position of the stream it returned.
Bytes StreamBytes(const std::shared_ptr<Varnok::IO::Stream>& stream) {
    Bytes bytes(static_cast<std::size_t>(stream->Length() - stream->Position()));
    stream->Read(bytes);
    return bytes;
}

// An interval block: start time 60 s, first read 0x0123456 with status 0x9,
// then 23 u24 reads whose status nibble is the read's index & 0xF, the last
// one empty.
Bytes IntervalBlock() {
    // The first entry packs the status into the top four bits of a 32-bit value: 0x90123456 is
    // status 9 and reading 0x0123456. With the 23 three-byte entries that follow, the block has 4
    // + 4 + 69 = 77 bytes.
    Bytes block{0x3C, 0x00, 0x00, 0x00, 0x56, 0x34, 0x12, 0x90};
    for (uint8_t i = 1; i < 24; ++i) {
        // Entry 23 is all ones, which the parsers report as not valid. Its nibble therefore does
        // not follow the index as the others do.
        if (i == 23) {
            block.insert(block.end(), {0xFF, 0xFF, 0xFF});
            continue;
        }
        // The nibble goes above a 20-bit reading. Entry 5 becomes 0x500405 and is stored low byte
        // first as 05 04 50; entry 17 wraps to nibble 1 and becomes 0x100411.
        const uint32_t value = (static_cast<uint32_t>(i & 0x0F) << 20) | (0x400u + i);
        block.insert(block.end(), {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                   static_cast<uint8_t>(value >> 16)});
    }
    return block;
}

// One row of the command table. The call runs the command and turns its outcome into text, so that
// numbers, enums, dates and streams can all be compared in one way.
struct Exchange {
    const char* name;
    // Clock is an alias of a reference type, so k refers to the test's own clock although the
    // parameter looks like a value.
    std::function<std::string(IRawCommunications&, Clock)> call;
    uint8_t type;
    // The body alone, without start, length, type or sum; the test wraps it with RequestFrame
    // before comparing. The reply below is a bare body too, wrapped by ScriptedEndpoint.
    Bytes body;
    Bytes reply;
    std::string result;
};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Decimal digits in hex nibbles, six bytes for each coordinate. 43 D1 23 45 60 00 reads as
// 43.123456 with D at the decimal point, and F1 23 D4 56 78 90 as -123.456789 with F in the place
// of the minus sign. The read and set rows share these bytes, so both directions must agree.
const Bytes Gps{0x43, 0xD1, 0x23, 0x45, 0x60, 0x00, 0xF1, 0x23, 0xD4, 0x56, 0x78, 0x90};
// Six 32-bit counters, low byte first. Each has its own value, so two swapped fields would show,
// and the last one is the largest unsigned value, which a signed decode would print as -1.
const Bytes Stats{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};

std::vector<Exchange> Exchanges() {
    using C = IRawCommunications;
    // The rows outlive this function, which is why the lambdas using S capture it by copy; a
    // capture by reference would dangle when the test calls them.
    const auto S = [](auto v) { return std::to_string(v); };
    // Numbers wider than a byte go low byte first in these rows: 12345678 is 0x00BC614E and
    // travels as 4E 61 BC 00. Clock values are seconds since 2000-01-01, so 2024-01-01 is 8766
    // days of 86400 seconds, 757382400 or 0x2D24BD00, sent as 00 BD 24 2D. Unit::First goes out as
    // 0x00 and Unit::Second as 0x01.
    return {
        {"firmware version",
         [](C& c, Clock k) {
             // The version bytes are binary, not decimal digits: 0x0D prints as 13. The third
             // byte, 2, selects the type name.
             auto v = FirmwareVersionCommand(c, k).Get();
             return v.ToString() + " " + Name(v.Type);
         },
         0x01,
         {},
         {0x02, 0x0D, 0x02},
         "2.13 MBus868Radio"},
        {"firmware version without its type byte",
         [](C& c, Clock k) {
             // Two bytes are the least this command accepts. Without the third, the type falls
             // back to TeskarMoxTest instead of raising the short-reply error.
             auto v = FirmwareVersionCommand(c, k).Get();
             return v.ToString() + " " + Name(v.Type);
         },
         0x01,
         {},
         {0x02, 0x0D},
         "2.13 TeskarMoxTest"},
        {"clock read",
         [](C& c, Clock k) { return CurrentTimeCommand(c, k).Get().ToIsoString(); },
         0x03,
         {},
         {0x3C, 0, 0, 0},
         "2000-01-01T00:01:00.0000000Z"},
        {"clock set",
         [](C& c, Clock k) { return Name(CurrentTimeCommand(c, k).Set(Utc(2024, 1, 1, 0, 0, 0))); },
         0x04,
         {0x00, 0xBD, 0x24, 0x2D},
         {0x00},
         "Ok"},
        {"serial number, second unit",
         [=](C& c, Clock k) { return S(SerialNumberCommand(c, k).Get(Unit::Second)); },
         0x05,
         {0x01},
         {0x4E, 0x61, 0xBC, 0x00},
         "12345678"},
        {"serial number set",
         [](C& c, Clock k) { return Name(SerialNumberCommand(c, k).Set(Unit::First, 12345678)); },
         0x06,
         {0x00, 0x4E, 0x61, 0xBC, 0x00},
         {0xFE},
         "ChecksumError"},
        {"time slot",
         [=](C& c, Clock k) { return S(TransmitTimeSlotCommand(c, k).Get()); },
         0x07,
         {},
         {0x7F, 0x70},
         "28799"},
        {"time slot set at the limit",
         [](C& c, Clock k) { return Name(TransmitTimeSlotCommand(c, k).Set(28799)); },
         0x08,
         {0x7F, 0x70},
         {0x00},
         "Ok"},
        {"time slot set to 0",
         [](C& c, Clock k) { return Name(TransmitTimeSlotCommand(c, k).Set(0)); },
         0x08,
         {0x00, 0x00},
         {0x00},
         "Ok"},
        {"profile interval",
         [=](C& c, Clock k) { return S(ProfileIntervalCommand(c, k).Get()); },
         0x09,
         {},
         {0x0F},
         "15"},
        {"profile interval set",
         [](C& c, Clock k) { return Name(ProfileIntervalCommand(c, k).Set(60)); },
         0x0A,
         {0x3C},
         {0x00},
         "Ok"},
        {"scan interval",
         [=](C& c, Clock k) { return S(KPXScanIntervalCommand(c, k).Get()); },
         0x0B,
         {},
         {0x10, 0x0E},
         "3600"},
        {"scan interval set",
         [](C& c, Clock k) { return Name(KPXScanIntervalCommand(c, k).Set(900)); },
         0x0C,
         {0x84, 0x03},
         {0x00},
         "Ok"},
        {"mobile schedule",
         [=](C& c, Clock k) {
             // Two 16-bit fields, interval first: 05 00 is 5 and 2C 01 is 0x012C, or 300.
             auto d = MobileScheduleCommand(c, k).Get();
             return S(d.MobileInterval) + "/" + S(d.MobileStart);
         },
         0x0D,
         {},
         {0x05, 0x00, 0x2C, 0x01},
         "5/300"},
        {"mobile schedule set",
         [](C& c, Clock k) { return Name(MobileScheduleCommand(c, k).Set(Model::MobileScheduleData(10, 300))); },
         0x0E,
         {0x0A, 0x00, 0x2C, 0x01},
         {0x00},
         "Ok"},
        {"reading",
         [=](C& c, Clock k) { return S(CurrentReadingCommand(c, k).Get(Unit::First)); },
         0x0F,
         {0x00},
         {0x78, 0x56, 0x34, 0x12},
         "305419896"},
        {"reading set",
         [](C& c, Clock k) { return Name(CurrentReadingCommand(c, k).Set(Unit::Second, 1000)); },
         0x10,
         {0x01, 0xE8, 0x03, 0x00, 0x00},
         {0x00},
         "Ok"},
        {"time-synced reading",
         [=](C& c, Clock k) { return S(MobileTimeSyncedReadingCommand(c, k).Get(Unit::Second)); },
         0x11,
         {0x01},
         {0x01, 0x00, 0x00, 0x00},
         "1"},
        {"extended status",
         [](C& c, Clock k) {
             // The request carries only the unit. Byte 0 of the reply gives the endpoint type,
             // here KPX for 0x01, and ToString prints the ten status bytes in the order received.
             // The next row shows that a shorter reply is filled up with zeros to the same ten
             // bytes.
             auto status = ExtendedStatusCommand(c, k).Get(Unit::Second);
             return Name(status->EndpointType) + " " + status->ToString();
         },
         0x13,
         {0x01},
         {0x01, 0x01, 2, 3, 4, 5, 6, 7, 8, 9},
         "KPX 01-01-02-03-04-05-06-07-08-09"},
        {"extended status of a short reply keeps zeros",
         [](C& c, Clock k) { return ExtendedStatusCommand(c, k).Get()->ToString(); },
         0x13,
         {0x00},
         {0x05, 0x03},
         "05-03-00-00-00-00-00-00-00-00"},
        {"mobile power", [=](C& c, Clock k) { return S(MobilePowerLevelCommand(c, k).Get()); }, 0x15, {}, {0x07}, "7"},
        {"mobile power set",
         [](C& c, Clock k) { return Name(MobilePowerLevelCommand(c, k).Set(9)); },
         0x16,
         {0x09},
         {0x00},
         "Ok"},
        {"fixed power", [=](C& c, Clock k) { return S(FixedPowerLevelCommand(c, k).Get()); }, 0x17, {}, {0x03}, "3"},
        {"fixed power set",
         [](C& c, Clock k) { return Name(FixedPowerLevelCommand(c, k).Set(4)); },
         0x18,
         {0x04},
         {0x00},
         "Ok"},
        {"coordinates",
         [](C& c, Clock k) { return GPSCoordinatesCommand(c, k).Get().ToString(); },
         0x19,
         {},
         Gps,
         "43.123456/-123.456789"},
        {"coordinates set",
         [](C& c, Clock k) { return Name(GPSCoordinatesCommand(c, k).Set(GPSCoordinates(43.123456, -123.456789))); },
         0x1A,
         Gps,
         {0x00},
         "Ok"},
        {"operating mode",
         [](C& c, Clock k) { return Name(OperatingModeCommand(c, k).Get()); },
         0x1B,
         {},
         {0x03},
         "FixedMode"},
        {"operating mode set (a valve's storage mode)",
         [](C& c, Clock k) { return Name(OperatingModeCommand(c, k).Set(OperatingMode::SleepMode)); },
         0x1C,
         {0x00},
         {0x00},
         "Ok"},
        {"radio counters",
         [=](C& c, Clock k) {
             // The fields are printed in the order of the reply, so the text 1 2 3 4 5 also proves
             // which counter each group of four bytes fills.
             auto s = RFStatsCommand(c, k).Get();
             return S(s.TXCounter) + " " + S(s.TXRetryCnt) + " " + S(s.RXCounter) + " " + S(s.SyncErrCnt) + " " +
                    S(s.CrcErrCnt) + " " + S(s.FalseLkCnt);
         },
         0x1D,
         {},
         Stats,
         "1 2 3 4 5 4294967295"},
        {"radio counters set",
         [](C& c, Clock k) {
             // The same values as in the read row must produce the same 24 bytes, which ties
             // encoding and decoding to one field order.
             Model::RFStats s;
             s.TXCounter = 1;
             s.TXRetryCnt = 2;
             s.RXCounter = 3;
             s.SyncErrCnt = 4;
             s.CrcErrCnt = 5;
             s.FalseLkCnt = 0xFFFFFFFF;
             return Name(RFStatsCommand(c, k).Set(s));
         },
         0x1E,
         Stats,
         {0x00},
         "Ok"},
        {"config registers, undecoded",
         [](C& c, Clock k) { return Hex(StreamBytes(RFConfigRegistersCommand(c, k).Get())); },
         0x21,
         {},
         {0xAB, 0xCD, 0xEF},
         "AB CD EF"},
        {"config registers set from the stream's position",
         [](C& c, Clock k) {
             // The stream holds 45 bytes and starts at 2. Set takes exactly 41 from there, the
             // values 2 to 42, and leaves the position at 43 with two bytes unread. Starting past
             // zero proves that it does not rewind.
             auto stream = std::make_shared<Varnok::IO::MemoryStream>(Range(0, 45));
             stream->SetPosition(2);
             auto result = Name(RFConfigRegistersCommand(c, k).Set(stream));
             return result + " at " + std::to_string(stream->Position());
         },
         0x22,
         Range(2, 41),
         {0x00},
         "Ok at 43"},
        {"volatile registers",
         [](C& c, Clock k) { return Hex(StreamBytes(RFVolatileConfigRegistersCommand(c, k).Get())); },
         0x23,
         {},
         {0x01, 0x02},
         "01 02"},
        {"volatile registers set, whole array",
         [](C& c, Clock k) { return Name(RFVolatileConfigRegistersCommand(c, k).Set(Range(9, 50))); },
         0x24,
         Range(9, 50),
         {0x00},
         "Ok"},
        {"amplifier table",
         [](C& c, Clock k) { return Hex(StreamBytes(RFPATableCommand(c, k).Get())); },
         0x27,
         {},
         Range(1, 8),
         "01 02 03 04 05 06 07 08"},
        {"amplifier table set sends the first 8 of 10",
         [](C& c, Clock k) { return Name(RFPATableCommand(c, k).Set(Range(0x10, 10))); },
         0x28,
         Range(0x10, 8),
         {0x00},
         "Ok"},
        {"assigned endpoints",
         [=](C& c, Clock k) {
             // The reply has no count, so the number of endpoints follows from its length: 8 bytes
             // are two serial numbers. An empty reply is an empty list and not an error.
             std::string text;
             for (auto e : AssignedEndpointsCommand(c, k).Get()) text += S(e) + ";";
             return text;
         },
         0x2A,
         {},
         {0x01, 0, 0, 0, 0x4E, 0x61, 0xBC, 0x00},
         "1;12345678;"},
        {"no assigned endpoints",
         [](C& c, Clock k) { return std::to_string(AssignedEndpointsCommand(c, k).Get().size()); },
         0x2A,
         {},
         {},
         "0"},
        {"assigned endpoints set, no count",
         [](C& c, Clock k) {
             // The entries are packed one after another with nothing in front, the same layout
             // that the read row decodes.
             const std::vector<uint32_t> list{1, 12345678};
             return Name(AssignedEndpointsCommand(c, k).Set(list));
         },
         0x2B,
         {0x01, 0, 0, 0, 0x4E, 0x61, 0xBC, 0x00},
         {0x00},
         "Ok"},
        {"frequency calibration",
         [=](C& c, Clock k) { return S(FrequencyCalibrationCommand(c, k).Get()); },
         0x2E,
         {},
         {0x80},
         "128"},
        {"frequency calibration set",
         [](C& c, Clock k) { return Name(FrequencyCalibrationCommand(c, k).Set(0x7F)); },
         0x2F,
         {0x7F},
         {0x00},
         "Ok"},
        {"repeater mode",
         [](C& c, Clock k) { return Name(RepeaterOperationalModeCommand(c, k).Get()); },
         0x3B,
         {},
         {0x02},
         "ZeltoZelMobileMode"},
        {"repeater mode set",
         [](C& c, Clock k) {
             // Shows that the enum value itself goes on the wire: ErrorMode is sent as 0x07.
             return Name(RepeaterOperationalModeCommand(c, k).Set(Model::RepeaterOperationalMode::ErrorMode));
         },
         0x3C,
         {0x07},
         {0x00},
         "Ok"},
        {"fuel gauge",
         [=](C& c, Clock k) { return S(BatteryFuelGaugeCommand(c, k).Get()); },
         0x51,
         {},
         {0x10, 0x27, 0, 0},
         "10000"},
        {"fuel gauge set",
         [](C& c, Clock k) { return Name(BatteryFuelGaugeCommand(c, k).Set(0x01020304)); },
         0x52,
         {0x04, 0x03, 0x02, 0x01},
         {0x00},
         "Ok"},
        {"temperature", [=](C& c, Clock k) { return S(TemperatureCommand(c, k).Get()); }, 0x53, {}, {0x15}, "21"},
        {"flow-rate study start",
         [](C& c, Clock k) { return Name(FlowRateStudyResultsCommand(c, k).Start()); },
         0x54,
         {},
         {0x00},
         "Ok"},
        {"flow-rate study results",
         [=](C& c, Clock k) {
             // The 14 reply bytes are three 16-bit values, a 32-bit total and the start time:
             // 0x07E0 is 2016 intervals and 0x2710 a total of 10000. The end, seven days after the
             // start, is worked out rather than received. The result has no " serial" suffix
             // because the reply carries no serial number and the field stays unset.
             auto r = FlowRateStudyResultsCommand(c, k).Get(Unit::Second);
             return S(r.Intervals) + " " + S(r.MinimumRead) + " " + S(r.MaximumRead) + " " + S(r.TotalRead) + " " +
                    r.StartTime.ToIsoString() + " " + r.EndTime.ToIsoString() + (r.IsDone() ? " done" : "") +
                    (r.SerialNumber ? " serial" : "");
         },
         0x55,
         {0x01},
         {0xE0, 0x07, 0x01, 0x00, 0x09, 0x00, 0x10, 0x27, 0x00, 0x00, 0x00, 0xBD, 0x24, 0x2D},
         "2016 1 9 10000 2024-01-01T00:00:00.0000000Z 2024-01-08T00:00:00.0000000Z done"},
        {"next transmit time",
         [=](C& c, Clock k) { return S(NextScheduledTransmitTimeCommand(c, k).Get()); },
         0x57,
         {},
         {0x2A, 0, 0, 0},
         "42"},
        {"cover tamper", [=](C& c, Clock k) { return S(CoverTamperCommand(c, k).Get()); }, 0x59, {}, {0x01}, "1"},
        {"cover tamper set",
         [](C& c, Clock k) { return Name(CoverTamperCommand(c, k).Set(0)); },
         0x5A,
         {0x00},
         {0x00},
         "Ok"},
        {"sleep time",
         [=](C& c, Clock k) { return S(MobileTimeSleepCommand(c, k).Get()); },
         0x5B,
         {},
         {0x00, 0x01, 0, 0},
         "256"},
        {"forced meter read",
         [=](C& c, Clock k) { return S(ForceMeterReadCommand(c, k).Get(Unit::Second)); },
         0x60,
         {0x01},
         {0x05, 0, 0, 0},
         "5"},
        {"force network transmit",
         [](C& c, Clock k) { return Name(ForceNetworkTransmitCommand(c, k).ForceNetworkTransmit()); },
         0x62,
         {},
         {0x00},
         "Ok"},
        {"discovery mode",
         [](C& c, Clock k) { return Name(EnterDiscoveryModeCommand(c, k).Go()); },
         0x64,
         {},
         {0x00},
         "Ok"},
        {"force tamper",
         [](C& c, Clock k) { return Name(ForceTamperCommand(c, k).ForceTamper()); },
         0x66,
         {},
         {0xFF},
         "CommandFailed"},
        {"boot loader version",
         [](C& c, Clock k) { return BootLoaderFirmwareVersionCommand(c, k).Get().ToString(); },
         0x70,
         {},
         {0x02, 0x0D, 0x01},
         "2.13-1"},
        {"RAM byte",
         [=](C& c, Clock k) { return S(RAMCommand(c, k).GetByte(0x1234)); },
         0x73,
         {0x00, 0x34, 0x12},
         {0xAB},
         "171"},
        {"RAM word",
         [=](C& c, Clock k) { return S(RAMCommand(c, k).GetWord(0x1234)); },
         0x73,
         {0x01, 0x34, 0x12},
         {0xEF, 0xBE},
         "48879"},
        {"RAM byte set",
         [](C& c, Clock k) { return Name(RAMCommand(c, k).SetByte(0x1234, 0xAB)); },
         0x74,
         {0x34, 0x12, 0x00, 0xAB},
         {0x00},
         "Ok"},
        {"RAM word set",
         [](C& c, Clock k) { return Name(RAMCommand(c, k).SetWord(0x1234, 0xBEEF)); },
         0x74,
         {0x34, 0x12, 0x01, 0xEF, 0xBE},
         {0x00},
         "Ok"},
        {"flash at the limits",
         [](C& c, Clock k) {
             // The largest address and the largest length accepted: three address bytes, then 0xFA
             // for 250. The row after this one asks for 4 bytes, receives 2 and gets zeros for the
             // rest, so the size returned is the size requested.
             auto data = FlashCommand(c, k).Get(0xFFFFFF, 250);
             // The size and three leading bytes are enough to see that the data starts at the
             // first body byte and keeps its full length, without a 250-byte string.
             return std::to_string(data.size()) + " " + Hex(std::span(data).first(3));
         },
         0x75,
         {0xFF, 0xFF, 0xFF, 0xFA},
         Range(1, 250),
         "250 01 02 03"},
        {"flash of a short reply keeps zeros",
         [](C& c, Clock k) { return Hex(FlashCommand(c, k).Get(0x010203, 4)); },
         0x75,
         {0x03, 0x02, 0x01, 0x04},
         {0xAA, 0xBB},
         "AA BB 00 00"},
        {"transmission test",
         [](C& c, Clock k) {
             // The body follows this order of assignments: test 5, channel 12, the timeout as 02
             // 01, then power level 1. The two timeout bytes differ so that a swap would show.
             Model::TransmissionTest t;
             t.TransmitTest = Model::TXTest::GatewayOverload;
             t.Channel = 12;
             t.Timeout = 0x0102;
             t.Powerlevel = Model::PowerLevel::Fixed;
             return Name(TransmissionTestCommand(c, k).Set(t));
         },
         0x80,
         {0x05, 0x0C, 0x02, 0x01, 0x01},
         {0x00},
         "Ok"},
        {"receive test",
         [](C& c, Clock k) {
             // The kind of test is one byte, 4 here, followed by the channel, the 16-bit timeout
             // as 0B 0A and the 32-bit serial number.
             Model::ReceiveTestData t;
             t.RxTest = Model::ReceiveTestData::RXTest::GatewayMessageFixedDataRate;
             t.Channel = 3;
             t.Timeout = 0x0A0B;
             t.SerialNumber = 12345678;
             return Name(ReceiveTestCommand(c, k).Set(t));
         },
         0x82,
         {0x04, 0x03, 0x0B, 0x0A, 0x4E, 0x61, 0xBC, 0x00},
         {0x00},
         "Ok"},
        {"low power test",
         [](C& c, Clock k) { return Name(LowPowerTestCommand(c, k).Set(30)); },
         0x84,
         {0x00, 0x1E},
         {0x00},
         "Ok"},
        {"FCC test sends its type alone",
         [](C& c, Clock k) {
             // The 9 and the 0x1234 are set so that they could be seen if they were sent; the body
             // must still be the single byte 02.
             Model::FCCTestData t(Model::FCCTestData::FCCTestType::DutyCycle, 9, 0x1234);
             return Name(FCCTestCommand(c, k).Set(t));
         },
         0x86,
         {0x02},
         {0x00},
         "Ok"},
        {"RSSI",
         [=](C& c, Clock k) {
             // Both bytes are plain unsigned numbers: 0xC8 comes out as 200, not as -56, and no
             // conversion is applied to it.
             auto r = RSSICommand(c, k).Get();
             return S(r.RSSI) + "/" + S(r.LinkQual);
         },
         0x87,
         {},
         {0xC8, 0x2D},
         "200/45"},
        {"narrowband power",
         [=](C& c, Clock k) { return S(NarrowbandPowerLevelCommand(c, k).Get()); },
         0x88,
         {},
         {0x02},
         "2"},
        {"narrowband power set",
         [](C& c, Clock k) { return Name(NarrowbandPowerLevelCommand(c, k).Set(5)); },
         0x89,
         {0x05},
         {0x00},
         "Ok"},
        {"transmit mode",
         [](C& c, Clock k) {
             // The preamble byte comes first. The mode's name runs one ahead of its code here: 3
             // is Mode4.
             auto d = MobileTransmitModeCommand(c, k).Get();
             return Name(d.PreambleType) + "/" + Name(d.TransmitMode);
         },
         0x8A,
         {},
         {0x01, 0x03},
         "Long/Mode4"},
        {"transmit mode set",
         [](C& c, Clock k) {
             // Long and FHSS are both code 1, so the two body bytes are equal; the read row, with
             // 01 and 03, is the one that fixes their order.
             Model::TransmitModeData d;
             d.PreambleType = Model::PreambleType::Long;
             d.TransmitMode = Model::TransmitMode::FHSS;
             return Name(MobileTransmitModeCommand(c, k).Set(d));
         },
         0x8B,
         {0x01, 0x01},
         {0x00},
         "Ok"},
        {"data profile on",
         [](C& c, Clock k) { return std::string(DataProfileModeCommand(c, k).Get() ? "on" : "off"); },
         0x8C,
         {},
         {0x01},
         "on"},
        {"data profile of a reply byte 2 is off",
         [](C& c, Clock k) { return std::string(DataProfileModeCommand(c, k).Get() ? "on" : "off"); },
         0x8C,
         {},
         {0x02},
         "off"},
        {"data profile set",
         [](C& c, Clock k) { return Name(DataProfileModeCommand(c, k).Set(true)); },
         0x8D,
         {0x01},
         {0x00},
         "Ok"},
        {"data profile clear",
         [](C& c, Clock k) { return Name(DataProfileModeCommand(c, k).Set(false)); },
         0x8D,
         {0x00},
         {0x00},
         "Ok"},
        {"bootload enter",
         [](C& c, Clock k) {
             // The arguments go out in call order with widths of 2, 4, 2 and 4 bytes, each low
             // byte first. The password 0xA1B2C3D4 is thus D4 C3 B2 A1 right after the two size
             // bytes, a position that the redaction test relies on.
             return Name(BootloadEndpointCommand(c, k).Enter(0x1000, 0xA1B2C3D4, 0x0102, 0x11223344));
         },
         0x90,
         {0x00, 0x10, 0xD4, 0xC3, 0xB2, 0xA1, 0x02, 0x01, 0x44, 0x33, 0x22, 0x11},
         {0x00},
         "Ok"},
        {"bootload block, whole",
         [](C& c, Clock k) { return Name(BootloadEndpointCommand(c, k).ProgramBlock(Range(0x20, 64))); },
         0x93,
         Range(0x20, 64),
         {0x00},
         "Ok"},
        {"communications test mode",
         [](C& c, Clock k) {
             // The wire order is not the order of these assignments: CommRate goes last, as 06 05,
             // after channel 0x32, power 0x1E, push and delay. The address 0x01020304 follows the
             // destination byte as 04 03 02 01.
             Model::CommunicationTestModeData d;
             d.Destination = Model::CommunicationTestModeData::Destinations::Gateway;
             d.GatewayAddress = 0x01020304;
             d.CommRate = 0x0506;
             d.SetChannel(50);
             d.SetGwTxPwr(30);
             d.SetGwPush(1);
             d.SetGwDelay(1);
             return Name(CommunicationsTestModeCommand(c, k).Start(d));
         },
         0xF0,
         {0x01, 0x04, 0x03, 0x02, 0x01, 0x32, 0x1E, 0x01, 0x01, 0x06, 0x05},
         {0x00},
         "Ok"},
        {"communications test record",
         [=](C& c, Clock k) {
             // The record number 0x0105 is sent as 05 01. The seven reply bytes are the time, the
             // channel, then the gateway's RSSI before the endpoint's: 0x50 is 80 and 0x60 is 96.
             // That uses up the reply, so Complete has no byte of its own.
             auto b = CommunicationTestDataCommand(c, k).Get(0x0105);
             return b.BlockDateTime.ToIsoString() + " " + S(b.Channel) + " " + S(b.GwRSSI) + " " + S(b.EndpointRSSI) +
                    (b.Complete ? " complete" : "");
         },
         0xF2,
         {0x05, 0x01},
         {0x3C, 0, 0, 0, 7, 0x50, 0x60},
         "2000-01-01T00:01:00.0000000Z 7 80 96 complete"},
    };
}

// A command offers only the operations it has codes for, with its key first.
template <class C, class... A>
concept CanGet = requires(C c, A... a) {
    // Asks only whether the call compiles. The parameters of a requires expression are not
    // constructed, so a command does not need a default constructor to be tested here.
    c.Get(a...);
};
// The argument pack includes the key where a command has one, so leaving Unit out must make the
// concept false.
template <class C, class... A>
concept CanSet = requires(C c, A... a) {
    c.Set(a...);
};
// These checks fail the build, not a test run. They pin the commands that read and write, those
// that only read and those that only write.
static_assert(CanGet<ProfileIntervalCommand> && CanSet<ProfileIntervalCommand, uint8_t>);
static_assert(CanGet<TemperatureCommand> && !CanSet<TemperatureCommand, uint8_t>);
static_assert(!CanGet<TransmissionTestCommand> && CanSet<TransmissionTestCommand, Model::TransmissionTest>);
// A serial number belongs to a unit, so a call without one must not compile. If Unit had a default
// value on Get, the second half of this assertion would break.
static_assert(CanGet<SerialNumberCommand, Unit> && !CanGet<SerialNumberCommand>);
static_assert(CanSet<SerialNumberCommand, Unit, uint32_t> && !CanSet<SerialNumberCommand, uint32_t>);
static_assert(CanGet<ForceMeterReadCommand, Unit> && !CanSet<ForceMeterReadCommand, Unit, uint32_t>);

// Each row gets a fresh endpoint, so neither queued replies nor recorded writes carry over from
// one command to the next.
TEST(ZelCommands, EachCommandSendsItsFrameAndDecodesItsReply) {
    for (const auto& row : Exchanges()) {
        SCOPED_TRACE(row.name);
        ScriptedEndpoint endpoint;
        // Queued without a type, the reply echoes whatever type the command sent. A wrong request
        // code would therefore still decode, and only the frame comparison below catches it.
        endpoint.Reply(row.reply);
        EXPECT_EQ(row.call(endpoint.channel, endpoint.clock), row.result);
        const auto writes = endpoint.channel.Writes();
        // One exchange must be exactly one write. This is an assertion that ends the test because
        // writes[0] is indexed next.
        ASSERT_EQ(writes.size(), 1u);
        // Both sides are turned to hex text so that a failure prints readable bytes.
        EXPECT_EQ(Hex(writes[0]), Hex(RequestFrame(row.type, row.body)));
    }
}

// The last two cases have no named SetResponse value. They must come back as the raw number and
// not raise an error, so a caller who switches over the names has to expect others.
TEST(ZelCommands, SetResultsPassTheReplyByteThroughUnchecked) {
    const std::vector<std::pair<uint8_t, SetResponse>> cases{
        {0x00, SetResponse::Ok},
        {0xFE, SetResponse::ChecksumError},
        {0xFF, SetResponse::CommandFailed},
        {0x01, static_cast<SetResponse>(1)},
        {0xF0, static_cast<SetResponse>(0xF0)},
    };
    for (const auto& [byte, expected] : cases) {
        ScriptedEndpoint endpoint;
        // The extra 0x77 shows that only the first reply byte decides the result and that a longer
        // reply is accepted.
        endpoint.Reply({byte, 0x77});
        EXPECT_EQ(ProfileIntervalCommand(endpoint.channel, endpoint.clock).Set(15), expected) << int(byte);
    }
}

TEST(ZelCommands, AReplyOfAnotherTypeFailsNamingTheExpectedCode) {
    struct Case {
        const char* name;
        std::function<void(IRawCommunications&, Clock)> call;
        const char* message;
    };
    // The message prints the expected type as two hex digits for each of these codes, also where
    // the code is 32 bits wide: 03, not 00000003.
    const std::vector<Case> cases{
        {"serial number", [](auto& c, auto& k) { SerialNumberCommand(c, k).Get(Unit::First); },
         "Response message type mismatch expected 05"},
        {"clock, a 32-bit code", [](auto& c, auto& k) { CurrentTimeCommand(c, k).Get(); },
         "Response message type mismatch expected 03"},
        {"operating mode set, a 32-bit code",
         [](auto& c, auto& k) { OperatingModeCommand(c, k).Set(OperatingMode::MobileMode); },
         "Response message type mismatch expected 1C"},
        {"bootload, a 32-bit code", [](auto& c, auto& k) { BootloadEndpointCommand(c, k).ProgramBlock(Bytes{1}); },
         "Response message type mismatch expected 93"},
        {"history, second generation", [](auto& c, auto& k) { HistoricalDataGen2Command(c, k).Get(Unit::First, 1); },
         "Response message type mismatch expected 76"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ScriptedEndpoint endpoint;
        // 77 bytes are enough for the longest of these replies, the history block, so a length
        // check cannot fail first and hide the type mismatch. Type 0x00 is expected by none of the
        // cases.
        endpoint.Reply(Bytes(77, 0x00), 0x00);
        try {
            row.call(endpoint.channel, endpoint.clock);
            ADD_FAILURE() << "no error";
        } catch (const Varnok::TimeoutException&) {
            ADD_FAILURE() << "a time-out instead of the mismatch";
        } catch (const Varnok::Exception& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
        // Silence can make a command send again, as the history block case in
        // RequestSettingsDecideHowLongASilentEndpointIsTried shows. A wrong type is an answer, so
        // the exchange must end after the first write.
        EXPECT_EQ(endpoint.channel.Writes().size(), 1u) << "nothing is retried";
    }
}

TEST(ZelCommands, ArgumentChecksFailBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        std::function<void(IRawCommunications&, Clock)> call;
        const char* message;  // null: any argument error
    };
    // Most limits are tried with the first value beyond them, such as slot 28800, address
    // 0x1000000, length 251 and the second before 2000-01-01. The largest accepted values are
    // covered by the exchange table and the history tests.
    const std::vector<Case> cases{
        {"time slot 28800", [](auto& c, auto& k) { TransmitTimeSlotCommand(c, k).Set(28800); },
         "Time Slot Value is to large. Max is 28799."},
        {"flash address beyond 24 bits", [](auto& c, auto& k) { FlashCommand(c, k).Get(0x1000000, 1); },
         "Address must be less than 0x01000000"},
        {"flash length 251", [](auto& c, auto& k) { FlashCommand(c, k).Get(0, 251); }, "Length must be less than 251"},
        {"history index 91", [](auto& c, auto& k) { HistoricalDataCommand(c, k).Get(Unit::First, 91); },
         "Historical data block Index must be less than 90"},
        {"second-generation history index 851",
         [](auto& c, auto& k) { HistoricalDataGen2Command(c, k).Get(Unit::Second, 851); },
         "Historical data block Index must be less than 850"},
        {"clock before the device epoch",
         [](auto& c, auto& k) { CurrentTimeCommand(c, k).Set(Utc(1999, 12, 31, 23, 59, 59)); },
         "Endpoint Date Time precedes minimum value"},
        {"amplifier table of 7 bytes", [](auto& c, auto& k) { RFPATableCommand(c, k).Set(Range(0, 7)); }, nullptr},
        {"no config registers", [](auto& c, auto& k) { RFConfigRegistersCommand(c, k).Set(nullptr); }, nullptr},
        {"config registers 10 bytes before the end",
         [](auto& c, auto& k) {
             // Of the 50 bytes only 10 lie after the position, fewer than the 41 needed. The check
             // has to count from the position; the full length would pass.
             auto stream = std::make_shared<Varnok::IO::MemoryStream>(Range(0, 50));
             stream->SetPosition(40);
             RFConfigRegistersCommand(c, k).Set(stream);
         },
         nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ScriptedEndpoint endpoint;
        // With a reply waiting, a command that did send would be answered, and the failure would
        // show as unexpected traffic rather than as a time-out.
        endpoint.Reply({0x00});
        try {
            row.call(endpoint.channel, endpoint.clock);
            ADD_FAILURE() << "no error";
        } catch (const Varnok::ArgumentException& e) {
            // Without a fixed text the exception type alone is checked.
            if (row.message) {
                EXPECT_STREQ(e.what(), row.message);
            }
        }
        // Checked for each case after the error was caught, since an argument error raised after a
        // write would satisfy the handler above.
        EXPECT_TRUE(endpoint.channel.Writes().empty());
    }
}

TEST(ZelCommands, ConfigRegisterArgumentErrorsNameTheStream) {
    ScriptedEndpoint endpoint;
    // One byte fewer than the 41 that Set sends, so this is the longest stream that must still be
    // refused.
    auto stream = std::make_shared<Varnok::IO::MemoryStream>(Range(0, 40));
    // A null pointer and a short stream are separate failures, and both have to name the same
    // parameter. The null is spelled with its full type so that the list has one element type.
    for (const auto& candidate : {std::shared_ptr<Varnok::IO::MemoryStream>{}, stream}) {
        try {
            RFConfigRegistersCommand(endpoint.channel, endpoint.clock).Set(candidate);
            ADD_FAILURE() << "no error";
        } catch (const Varnok::ArgumentException& e) {
            EXPECT_EQ(e.ParamName(), "configRegisters");
        }
    }
    // Set has to measure the stream before it reads from it. Then a caller can still use the
    // stream after the error.
    EXPECT_EQ(stream->Position(), 0) << "a refused stream is not consumed";
}

TEST(ZelCommands, ShortRepliesFailClearlyInsteadOfReadingPastTheBody) {
    struct Case {
        const char* name;
        std::function<void(IRawCommunications&, Clock)> call;
        Bytes reply;
        const char* message;
    };
    // Each message gives the type, the bytes needed and the bytes received. The assigned endpoints
    // have no fixed size; their length must be a multiple of 4, hence the different text. Flash
    // and extended status are left out because they fill short replies with zeros.
    const std::vector<Case> cases{
        {"serial number of 2 bytes",
         [](auto& c, auto& k) { SerialNumberCommand(c, k).Get(Unit::First); },
         {0x01, 0x02},
         "Response message 05 too short: expected 4 bytes, received 2"},
        {"set without a result byte",
         [](auto& c, auto& k) { ProfileIntervalCommand(c, k).Set(15); },
         {},
         "Response message 0A too short: expected 1 bytes, received 0"},
        {"firmware version of 1 byte",
         [](auto& c, auto& k) { FirmwareVersionCommand(c, k).Get(); },
         {0x02},
         "Response message 01 too short: expected 2 bytes, received 1"},
        {"flow-rate study of 10 bytes", [](auto& c, auto& k) { FlowRateStudyResultsCommand(c, k).Get(Unit::First); },
         Bytes(10, 0), "Response message 55 too short: expected 14 bytes, received 10"},
        {"coordinates of 6 bytes", [](auto& c, auto& k) { GPSCoordinatesCommand(c, k).Get(); }, Bytes(6, 0xAA),
         "Response message 19 too short: expected 12 bytes, received 6"},
        {"radio counters of 20 bytes", [](auto& c, auto& k) { RFStatsCommand(c, k).Get(); }, Bytes(20, 0),
         "Response message 1D too short: expected 24 bytes, received 20"},
        {"history block of 76 bytes", [](auto& c, auto& k) { HistoricalDataCommand(c, k).Get(Unit::First, 0); },
         Bytes(76, 0), "Response message 71 too short: expected 77 bytes, received 76"},
        {"test record of 6 bytes", [](auto& c, auto& k) { CommunicationTestDataCommand(c, k).Get(0); }, Bytes(6, 0),
         "Response message F2 too short: expected 7 bytes, received 6"},
        {"assigned endpoints of 6 bytes", [](auto& c, auto& k) { AssignedEndpointsCommand(c, k).Get(); }, Bytes(6, 0),
         "Invalid list length"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ScriptedEndpoint endpoint;
        // The reply carries the request's own type and a correct sum, so it passes the frame and
        // type checks and only its length is left to object to.
        endpoint.Reply(row.reply);
        try {
            row.call(endpoint.channel, endpoint.clock);
            ADD_FAILURE() << "no error";
        } catch (const Varnok::TimeoutException&) {
            ADD_FAILURE() << "a time-out instead of the short-reply error";
        } catch (const Varnok::Exception& e) {
            EXPECT_STREQ(e.what(), row.message);
        }
    }
}

// Counts the reads that found nothing, to show how many read attempts an
// exchange makes against a silent endpoint.
class SilentChannel : public FakeChannel {
public:
    int32_t ReadByte() override {
        try {
            return FakeChannel::ReadByte();
        } catch (const Varnok::TimeoutException&) {
            // One count is one read attempt: with no byte to find, an attempt ends at its first
            // ReadByte. The exception goes on unchanged, so the command under test still decides
            // whether to try again.
            ++timeouts;
            throw;
        }
    }
    int timeouts = 0;
};

TEST(ZelCommands, RequestSettingsDecideHowLongASilentEndpointIsTried) {
    struct Case {
        const char* name;
        std::function<void(IRawCommunications&, Clock)> call;
        // Reads are counted over all attempts, so a command that sends twice and reads three times
        // after each write has 2 writes and 6 reads.
        std::size_t writes;
        int reads;
    };
    const std::vector<Case> cases{
        {"plain get: one attempt, one read", [](auto& c, auto& k) { SerialNumberCommand(c, k).Get(Unit::First); }, 1,
         1},
        {"forced meter read: three reads", [](auto& c, auto& k) { ForceMeterReadCommand(c, k).Get(Unit::First); }, 1,
         3},
        {"history block: two attempts of three reads",
         [](auto& c, auto& k) { HistoricalDataCommand(c, k).Get(Unit::First, 0); }, 2, 6},
        {"history write: default settings",
         [](auto& c, auto& k) {
             // The block is built locally and not fetched with Get, which would add its own write
             // and reads to the counts. Only the Set call reaches the channel.
             Varnok::IO::MemoryStream block(IntervalBlock());
             Model::IntervalHistoryBlockParser parser(block);
             HistoricalDataCommand(c, k).Set(Unit::First, Model::HistoryBlock(parser, 3));
         },
         1, 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        SilentChannel channel;
        ManualClock clock;
        // However many attempts are made, the last time-out must reach the caller as a
        // TimeoutException.
        EXPECT_THROW(row.call(channel, clock), Varnok::TimeoutException);
        EXPECT_EQ(channel.Writes().size(), row.writes);
        // Both numbers are needed: three reads after one write and one read after each of three
        // writes give the same read count.
        EXPECT_EQ(channel.timeouts, row.reads);
    }
}

TEST(ZelCommands, BootloadPasswordStaysOutOfTheBlockLog) {
    ScriptedEndpoint endpoint;
    endpoint.Reply({0x00});
    BootloadEndpointCommand(endpoint.channel, endpoint.clock).Enter(0x1000, 0xA1B2C3D4, 0x0102, 0x11223344);
    // The channel keeps one list of redacted ranges for each write, so the single list here
    // belongs to the single frame of Enter.
    const auto redactions = endpoint.channel.Redactions();
    ASSERT_EQ(redactions.size(), 1u);
    // Two ranges are needed because the password and the sum are not adjacent: the two arguments
    // after the password lie between them and stay visible.
    ASSERT_EQ(redactions[0].size(), 2u);
    // Frame offsets: start, length, type, two size bytes, then the password.
    EXPECT_EQ(redactions[0][0].Offset, 5u);
    // The password takes offsets 5 to 8, where it stands as D4 C3 B2 A1.
    EXPECT_EQ(redactions[0][0].Count, 4u);
    // The closing sum too: with the bytes shown it would give the password's sum back.
    EXPECT_EQ(redactions[0][1].Offset, endpoint.channel.Writes().at(0).size() - 1);
    // The body has 12 bytes, so the frame has 16 and the sum is the single byte at offset 15.
    EXPECT_EQ(redactions[0][1].Count, 1u);
}

TEST(ZelCommands, ExtendedStatusSetSendsTheStatusAsItsFieldsNowSay) {
    const Bytes raw{0x00, 0x01, 2, 3, 4, 5, 6, 7, 8, 9};
    // Ten bytes are parsed by the same Status::Parse that the one-byte and seven-byte statuses
    // use, but the bits differ: tamper is bit 2 here and bit 7 there.
    auto status = Status::Parse(raw);
    status->Tamper = true;  // byte 0 bit 2
    ScriptedEndpoint endpoint;
    endpoint.Reply({0x00});
    // Set takes the status by reference and encodes its current fields. Sending the bytes it was
    // parsed from would lose the change and put 00 where 04 is expected after the unit byte.
    EXPECT_EQ(ExtendedStatusCommand(endpoint.channel, endpoint.clock).Set(Unit::Second, *status), SetResponse::Ok);
    EXPECT_EQ(Hex(endpoint.channel.Writes().at(0)),
              Hex(RequestFrame(0x14, {0x01, 0x04, 0x01, 2, 3, 4, 5, 6, 7, 8, 9})));
}

TEST(ZelCommands, HistoryBlockIndexBoundsAndBodies) {
    struct Case {
        const char* name;
        std::function<Model::HistoryBlock(IRawCommunications&, Clock)> call;
        uint8_t type;
        Bytes body;
    };
    // The first generation sends its index in one byte, so 90 is 5A. The second uses two bytes,
    // low byte first: 849 is 0x0351, sent as 51 03, and 850 is 52 03.
    const std::vector<Case> cases{
        {"first generation at its maximum",
         [](auto& c, auto& k) { return HistoricalDataCommand(c, k).Get(Unit::First, 90); },
         0x71,
         {0x00, 0x5A}},
        {"second generation, two-byte index",
         [](auto& c, auto& k) { return HistoricalDataGen2Command(c, k).Get(Unit::Second, 849); },
         0x76,
         {0x01, 0x51, 0x03}},
        {"second generation at its maximum",
         [](auto& c, auto& k) { return HistoricalDataGen2Command(c, k).Get(Unit::First, 850); },
         0x76,
         {0x00, 0x52, 0x03}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ScriptedEndpoint endpoint;
        // The index is not part of the reply, so the same block can answer each request.
        endpoint.Reply(IntervalBlock());
        const auto block = row.call(endpoint.channel, endpoint.clock);
        EXPECT_EQ(Hex(endpoint.channel.Writes().at(0)), Hex(RequestFrame(row.type, row.body)));
        // The count includes the empty last entry, which is kept and marked as not valid. A read's
        // place in the list therefore matches its place in the block.
        EXPECT_EQ(block.Reads().size(), 24u);
    }
    // The commands are built without a clock and the counts are asked for with no reply prepared.
    // The values equal the highest indexes accepted above.
    FakeChannel unused;
    EXPECT_EQ(HistoricalDataCommand(unused).GetAvailableBlocks(), 90);
    EXPECT_EQ(HistoricalDataGen2Command(unused).GetAvailableBlocks(), 850);
}

// Both generations get the same bytes, so any difference between the two results comes from how
// each command interprets the status nibble.
TEST(ZelCommands, HistoryBlocksCarryTheirNumberAndTheirGenerationsStatusMeaning) {
    ScriptedEndpoint endpoint;
    endpoint.Reply(IntervalBlock());
    endpoint.Reply(IntervalBlock());
    const auto first = HistoricalDataCommand(endpoint.channel, endpoint.clock).Get(Unit::First, 7);
    const auto second = HistoricalDataGen2Command(endpoint.channel, endpoint.clock).Get(Unit::First, 7);
    // The block holds no number of its own; 7 can only come from the index passed to Get. Writing
    // a block back depends on it.
    EXPECT_EQ(first.BlockNumber(), 7u);
    EXPECT_EQ(second.BlockNumber(), 7u);
    ASSERT_EQ(first.Reads().size(), 24u);
    ASSERT_EQ(second.Reads().size(), 24u);
    // The first entry has 28 bits for the reading, so the status 9 in the top four bits must be
    // masked off.
    EXPECT_EQ(first.Reads()[0].FullReading, 0x0123456u);
    // The block's start time is 60 seconds after 2000-01-01 and belongs to entry 0.
    EXPECT_EQ(first.Reads()[0].ReadingDate, Utc(2000, 1, 1, 0, 1, 0));
    EXPECT_FALSE(first.Reads()[23].Valid);

    // Read i carries status nibble i: bit 0 leak (second) or programmed
    // (first), bit 1 device error, bit 2 tamper, bit 3 reverse flow.
    for (uint8_t i = 1; i < 16; ++i) {
        // Entry 0 has its own layout with status 9, and from 16 on the nibbles repeat, so 1 to 15
        // covers each nonzero nibble once. Entry 5 has bits 0 and 2: leak and tamper in the second
        // generation, programming and tamper in the first.
        SCOPED_TRACE(int(i));
        const auto& gen1 = first.Reads()[i];
        const auto& gen2 = second.Reads()[i];
        EXPECT_EQ(gen2.RawStatus, i);
        EXPECT_EQ(gen2.Leak(), (i & 1) != 0);
        EXPECT_FALSE(gen2.Programming());
        EXPECT_EQ(gen1.Programming(), (i & 1) != 0);
        EXPECT_FALSE(gen1.Leak());
        // Bits 1 to 3 mean the same in both generations; only bit 0 changes its meaning.
        for (const auto* read : {&gen1, &gen2}) {
            EXPECT_EQ(read->DeviceError, (i & 2) != 0);
            EXPECT_EQ(read->Tamper(), (i & 4) != 0);
            EXPECT_EQ(read->ReverseFlow(), (i & 8) != 0);
        }
    }
}

TEST(ZelCommands, HistoryBlockWriteSendsTheBlockBackUnderItsNumber) {
    ScriptedEndpoint endpoint;
    // The queue follows the four calls below: a block for the first Get, Ok for its Set, a block
    // for the second Get and a checksum error for its Set. Changing the order of the calls means
    // changing the order here.
    endpoint.Reply(IntervalBlock());
    endpoint.Reply({0x00});
    endpoint.Reply(IntervalBlock());
    endpoint.Reply({0xFE});
    const auto block = HistoricalDataCommand(endpoint.channel, endpoint.clock).Get(Unit::Second, 0x45);
    // Set is given no index: it takes the number 0x45 from the block, where Get stored it.
    EXPECT_EQ(HistoricalDataCommand(endpoint.channel, endpoint.clock).Set(Unit::Second, block), SetResponse::Ok);
    const auto gen2 = HistoricalDataGen2Command(endpoint.channel, endpoint.clock).Get(Unit::First, 0x0345);
    EXPECT_EQ(HistoricalDataGen2Command(endpoint.channel, endpoint.clock).Set(Unit::First, gen2),
              SetResponse::ChecksumError);

    const auto writes = endpoint.channel.Writes();
    ASSERT_EQ(writes.size(), 4u);
    // The body is the unit, the one-byte number and the 77 bytes exactly as received. This also
    // proves that the status nibbles and the empty entry survive parsing and encoding.
    EXPECT_EQ(Hex(writes[1]), Hex(RequestFrame(0x72, Concat({{0x01, 0x45}, IntervalBlock()}))));
    // The body starts at offset 3, after start, length and type. Its first three bytes are the
    // unit and the number 0x0345, low byte first.
    const Bytes gen2Written(writes[3].begin() + 3, writes[3].begin() + 6);
    // The write code is one above the read code in both generations: 0x72 follows 0x71, and 0x77
    // follows 0x76.
    EXPECT_EQ(writes[3][2], 0x77);
    EXPECT_EQ(Hex(gen2Written), "00 45 03");
}

TEST(ZelCommands, ReceiveTestReportArrivesUnasked) {
    FakeChannel channel;
    ManualClock clock;
    const auto report = ReplyFrame(0x82, {0xC8, 0x2D});
    // QueueRead puts the frame in the channel with no write before it, as the responder answers
    // only when something is sent.
    channel.QueueRead(report);
    const auto message = ReceiveTestCommand(channel, clock).GetAsyncReply();
    EXPECT_EQ(message.RSSI, 0xC8);
    EXPECT_EQ(message.LinkQual, 0x2D);
    EXPECT_TRUE(channel.Writes().empty());

    // The frame is well formed and has a body of the right size, so only its type can be the
    // reason for refusing it.
    channel.QueueRead(ReplyFrame(0x05, {0xC8, 0x2D}));
    EXPECT_THROW(ReceiveTestCommand(channel, clock).GetAsyncReply(), Varnok::Exception);
    // Depends on the line before it: the refused frame has been taken from the channel as a whole,
    // so the next call finds nothing and times out instead of meeting the rest of that frame.
    EXPECT_THROW(ReceiveTestCommand(channel, clock).GetAsyncReply(), Varnok::TimeoutException);
}

TEST(ZelWakeUpSender, SendsOneBurstAndIsAwakeOnlyOnAReplyOfTypeZero) {
    struct Case {
        const char* name;
        Bytes answer;  // empty: silence
        bool awake;
    };
    // A reply wakes the endpoint only if its start byte, sum and type 0x00 are all right; its body
    // does not matter. Each of the refused answers breaks one of these, or is silence, and all of
    // them must return false without an exception.
    const std::vector<Case> cases{
        {"awake", ReplyFrame(0x00, {}), true},
        {"awake with a body", ReplyFrame(0x00, {0x01, 0x02}), true},
        {"another type", ReplyFrame(0x05, {}), false},
        {"a break", ReplyFrame(0xFF, {}), false},
        {"bad checksum",
         [] {
             auto f = ReplyFrame(0x00, {});
             // Flipping the lowest bit of the last byte spoils only the sum; start, length and
             // type stay valid.
             f.back() ^= 1;
             return f;
         }(),
         false},
        {"wrong start byte", Frame(0xB4, 0x00, {}), false},
        {"silence", {}, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        FakeChannel channel;
        const Bytes answer = row.answer;
        // The responder captures its own copy of the bytes and gives the same answer to each
        // write, so a second burst would be answered as well and show up in the write count.
        channel.SetResponder([answer](std::span<const uint8_t>) { return answer; });
        ManualClock clock;
        TeskarZelWakeUpSender sender(clock);
        EXPECT_EQ(sender.Wakeup(channel), row.awake);
        const auto writes = channel.Writes();
        ASSERT_EQ(writes.size(), 1u);
        // A thousand zero bytes and one closing 0x95, sent as a single write.
        ASSERT_EQ(writes[0].size(), 1001u);
        EXPECT_EQ(writes[0].back(), 0x95);
        // The range stops before the last byte, so a count of 1000 means that each byte ahead of
        // the 0x95 is zero.
        EXPECT_EQ(std::count(writes[0].begin(), writes[0].end() - 1, 0x00), 1000);
    }
}

class FailingChannel : public FakeChannel {
public:
    // Overrides the form of Write that also takes the redacted ranges, and fails before anything
    // is recorded or answered.
    void Write(std::span<const uint8_t>, std::span<const Varnok::Communication::RedactedRange>) override {
        throw Varnok::IOException("port gone");
    }
};

// A port that has gone away is reported as that, not as a sleeping endpoint.
TEST(ZelWakeUpSender, AFailedWriteReachesTheCaller) {
    FailingChannel channel;
    ManualClock clock;
    // Caught by hand and not with EXPECT_THROW, so that the text can be compared too: the
    // channel's own error must arrive, not a new one with another message.
    try {
        TeskarZelWakeUpSender(clock).Wakeup(channel);
        ADD_FAILURE() << "no error";
    } catch (const Varnok::IOException& e) {
        EXPECT_STREQ(e.what(), "port gone");
    }
}

// The burst is written normally and the first read fails. This separates a closed channel from one
// where a read merely finds no data.
class DisposedChannel : public FakeChannel {
public:
    int32_t ReadByte() override { throw Varnok::ObjectDisposedException("channel"); }
};

TEST(ZelWakeUpSender, ADisposedChannelWhileReadingReachesTheCaller) {
    DisposedChannel channel;
    ManualClock clock;
    // Wakeup turns time-outs into false, so it must tell the two kinds of read error apart.
    // Treating this one as silence would report a closed channel as a sleeping endpoint.
    EXPECT_THROW(TeskarZelWakeUpSender(clock).Wakeup(channel), Varnok::ObjectDisposedException);
}

TEST(ZelWakeUpSender, ASilentEndpointIsReadThreeTimes) {
    SilentChannel channel;
    ManualClock clock;
    // Three time-outs are absorbed before the result is false. Together with the silence case
    // above, which allows a single write, this means three reads after one burst and no second
    // burst.
    EXPECT_FALSE(TeskarZelWakeUpSender(clock).Wakeup(channel));
    EXPECT_EQ(channel.timeouts, 3);
}

}  // namespace
