// The cellular edition end to end: a simulated endpoint on the device end of
// the in-memory pair (and once on a pseudo-terminal), the facade through the
// configured serial channel.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "core/DateTime.hpp"
#include "core/Exceptions.hpp"
#include "core/io/MemoryStream.hpp"
#include "core/services/EmptyProgressReporter.hpp"
#include "endpoint/cellular/CellularCommandSender.hpp"
#include "endpoint/cellular/EncryptionKeyGenerator.hpp"
#include "endpoint/cellular/TeskarCellularIRCommunications.hpp"
#include "endpoint/cellular/TeskarCellularWakeUpSender.hpp"
#include "endpoint/firmware/ImageDigest.hpp"
#include "sim/core/Pty.hpp"
#include "sim/endpoint/SimulatedCellularEndpoint.hpp"
#include "sim/transport/FakeChannel.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/PeerDeadline.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/CrossOverRawCommunications.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Communication::Teskar;
using namespace Varnok::Communication::Teskar::Cellular;
using Varnok::Communication::CrossOverRawCommunications;
using Varnok::Ostrel::Communication::ConfiguredRawIRSerialCommunications;
using Varnok::Testing::FakeChannel;
using Varnok::Testing::ManualClock;
using Varnok::Testing::SimulatedCellularEndpoint;
using Bytes = std::vector<uint8_t>;

// Exercises the cellular stack from key derivation and single request frames up to whole firmware
// updates. The facade tests share one fixture whose simulator and facade use the same salt, so the
// key sent with a serial number can be checked at the far end. A test first puts registers,
// history or refusals into the simulator, then calls the facade, then compares both the returned
// value and the request bodies the simulator recorded. The sender tests swap the simulator for a
// fake channel that answers with one configurable frame. Counts of recorded requests matter as
// much as results, because they show what was refused before sending, retried or skipped.
constexpr const char* Salt = "c2FsdHNhbHRzYWx0c2FsdHNhbHRzYWx0c2FsdHNhbHQ=";

// Pads each byte to two lower-case digits, so 0x0c gives "0c" and the text lines up with the
// published digests it is compared with.
std::string Hex(std::span<const uint8_t> bytes) {
    std::string out;
    for (const auto b : bytes) out += fmt::format("{:02x}", b);
    return out;
}

// Holds string-keyed values in memory; the integer-keyed overloads have no store behind them and
// answer with nothing or with the default passed in.
class Settings final : public Services::ISettingsProvider {
public:
    // The transparent comparator lets find() take a string_view directly, without building a
    // std::string for the lookup.
    std::map<std::string, std::string, std::less<>> Values;
    std::optional<std::string> Get(std::int32_t) override { return std::nullopt; }
    std::string Get(std::int32_t, std::string_view d) override { return std::string(d); }
    std::optional<std::string> Get(std::string_view key) override {
        const auto found = Values.find(key);
        if (found == Values.end()) return std::nullopt;
        return found->second;
    }
    // Goes through the optional overload above, so the default is used just when the key is
    // absent.
    std::string Get(std::string_view key, std::string_view d) override { return Get(key).value_or(std::string(d)); }
};

// Builds a new object per call, so a test that changes its settings cannot affect another facade.
std::shared_ptr<Settings> WithSalt() {
    auto settings = std::make_shared<Settings>();
    settings->Values[std::string(EncryptionKeyGenerator::SaltSetting)] = Salt;
    return settings;
}

// Builds one 24-byte history record, little-endian: time at offset 0, reading at 4, four zero
// bytes, status at 12, temperature at 14, eight zero bytes. Record(60, 7) therefore starts 3C 00
// 00 00 07 00 00 00.
Bytes Record(uint32_t time, uint32_t reading, uint16_t status = 0, int16_t temperature = 0) {
    Bytes r;
    for (int i = 0; i < 4; ++i) r.push_back(static_cast<uint8_t>(time >> (8 * i)));
    for (int i = 0; i < 4; ++i) r.push_back(static_cast<uint8_t>(reading >> (8 * i)));
    r.insert(r.end(), 4, 0);
    r.push_back(static_cast<uint8_t>(status));
    r.push_back(static_cast<uint8_t>(status >> 8));
    r.push_back(static_cast<uint8_t>(temperature));
    // Going through uint16_t takes the high byte from the two's complement pattern: -5 is 0xFFFB,
    // stored as FB then FF.
    r.push_back(static_cast<uint8_t>(static_cast<uint16_t>(temperature) >> 8));
    r.insert(r.end(), 8, 0);
    return r;
}

// ---------------------------------------------------------------- standard vectors

TEST(CellularKeyDerivation, MatchesRfc6070AndIsStablePerSerialNumber) {
    const Bytes salt{'s', 'a', 'l', 't'};
    EXPECT_EQ(Hex(EncryptionKeyGenerator::Pbkdf2HmacSha1("password", salt, 1, 20)),
              "0c60c80f961f0e71f3a9b524af6012062fe037a6");
    // With one iteration PBKDF2 has nothing to chain; 4096 iterations on the same input also cover
    // the repeated HMAC and XOR steps.
    EXPECT_EQ(Hex(EncryptionKeyGenerator::Pbkdf2HmacSha1("password", salt, 4096, 20)),
              "4b007901b765489abead49d926f721d065a429c1");
    const auto a = EncryptionKeyGenerator::Generate("123456789", Salt);
    EXPECT_EQ(a, EncryptionKeyGenerator::Generate("123456789", Salt));
    // One changed digit in the serial number has to give another key.
    EXPECT_NE(a, EncryptionKeyGenerator::Generate("123456788", Salt));
}

TEST(CellularKeyDerivation, RefusesAMissingOrMalformedSaltWithoutShowingIt) {
    Settings settings;
    EncryptionKeyGenerator generator(settings);
    // The settings are still empty here, which is the missing-salt case; the next value fails
    // differently, as '*' lies outside the Base64 alphabet.
    EXPECT_THROW(generator.Generate("1"), InvalidOperationException);
    settings.Values[std::string(EncryptionKeyGenerator::SaltSetting)] = "not*base64-secret";
    try {
        generator.Generate("1");
        // Reached only if nothing was thrown. The try block is needed because EXPECT_THROW checks
        // the type but gives no access to the message.
        FAIL();
    } catch (const InvalidOperationException& e) {
        // Searches for a piece of the configured value, so a message that quotes the setting fails
        // the test.
        EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos);
    }
}

TEST(ImageDigest, Md5MatchesRfc1321) {
    IO::MemoryStream abc(Bytes{'a', 'b', 'c'});
    EXPECT_EQ(Hex(Firmware::ImageDigest::Md5(abc)), "900150983cd24fb0d6963f7d28e17f72");
}

// ---------------------------------------------------------------- sender bytes

class CellularSender : public ::testing::Test {
protected:
    // The responder captures the fixture and builds its frame anew at each write, so a test can
    // change replyType or replyBody between two requests and the next reply follows.
    void SetUp() override {
        channel.SetResponder(
            [this](std::span<const uint8_t>) { return SimulatedCellularEndpoint::Frame(replyType, replyBody); });
    }
    ManualClock clock;
    FakeChannel channel;
    uint8_t replyType = 0x84;
    Bytes replyBody{0x00};
};

TEST_F(CellularSender, SendsTheExtendedFrameAndReadsTheResultByte) {
    CellularCommandSender sender(channel, clock);
    EXPECT_EQ(sender.SendRequest(0x84), SetResponse::Ok);
    // The last byte is the low byte of the sum of those before it: B4 + 03 + 00 + 00 + 84 = 0x13B,
    // giving 3B.
    EXPECT_EQ(channel.Writes().back(), (Bytes{0xB4, 0x03, 0x00, 0x00, 0x84, 0x3B}));
    // replyType stays 0x84 throughout the loop, so the named command has to pass the same type
    // check as the raw number above.
    for (const auto& [body, expected] : std::vector<std::pair<uint8_t, SetResponse>>{
             {0xFE, SetResponse::ChecksumError}, {0xFF, SetResponse::CommandFailed}}) {
        replyBody = {body};
        EXPECT_EQ(sender.SendRequest(CellularIRCommand::RunLowPowerTest), expected);
    }
}

TEST_F(CellularSender, RefusesAReplyOfAnotherType) {
    CellularCommandSender sender(channel, clock);
    // The body is still a single byte, too short for the four the reader wants. Getting the
    // mismatch message, not an end-of-stream error, shows that the type is checked before the body
    // is read.
    replyType = 0x13;
    try {
        sender.SendRequest(0x0F, [](IO::StreamBase& r) { return r.ReadUInt32(); });
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Response message type mismatch expected 0F");
    }
}

TEST_F(CellularSender, AShortReplyFailsRatherThanReadingFiller) {
    CellularCommandSender sender(channel, clock);
    replyType = 0x0E;
    // Two bytes for a four-byte read: the reader must see the end of the body and throw, not go on
    // into the checksum or padding.
    replyBody = {0x01, 0x02};
    EXPECT_THROW(sender.SendRequest(0x0E, [](IO::StreamBase& r) { return r.ReadUInt32(); }), EndOfStreamException);
}

// ---------------------------------------------------------------- facade end to end

class CellularFacade : public ::testing::Test {
protected:
    // The simulator takes the crossed end of the pair and the facade's channel the host end, so
    // bytes written by one are read by the other. It is attached first, so that it can answer from
    // the first request on.
    void SetUp() override {
        endpoint.AttachTo(host->CrossCommunications());
        facade = std::make_unique<TeskarCellularIRCommunications>(channel, WithSalt(), clock);
    }
    // Calls back() without a check, so a request of this type must already have been recorded.
    Bytes LastBody(uint8_t type) const { return endpoint.RequestsOf(type).back().Body; }

    ManualClock clock;
    // Declaration order counts here: channel is initialised from host and clock, so both must come
    // before it. Destruction runs the other way and removes the facade before the channel it uses.
    std::shared_ptr<CrossOverRawCommunications> host = std::make_shared<CrossOverRawCommunications>();
    SimulatedCellularEndpoint endpoint{Salt};
    std::shared_ptr<ConfiguredRawIRSerialCommunications> channel =
        std::make_shared<ConfiguredRawIRSerialCommunications>(host, nullptr, clock);
    std::unique_ptr<TeskarCellularIRCommunications> facade;
};

TEST_F(CellularFacade, WritesTheRequestBodiesOfTheTable) {
    // The time travels as seconds since the start of 2010. One day later is 86400 = 0x00015180,
    // sent low byte first as 80 51 01 00.
    EXPECT_EQ(facade->SetCurrentTime(DateTime(2010, 1, 2, 0, 0, 0, 0, DateTimeKind::Utc)), SetResponse::Ok);
    EXPECT_EQ(LastBody(0x04), (Bytes{0x80, 0x51, 0x01, 0x00}));
    // The answer is little-endian too: CD AB reads as 0xABCD.
    endpoint.SetRegister(0x73, {0xCD, 0xAB});
    EXPECT_EQ(facade->GetRamWord(0x1234), 0xABCD);
    // The address goes low byte first, followed by 01 for a word; the byte write below has 00 in
    // that place.
    EXPECT_EQ(LastBody(0x73), (Bytes{0x34, 0x12, 0x01}));
    // The braces fix the argument type and so choose the byte overload; a plain 0xAB would be an
    // int.
    facade->SetRam(0x1234, uint8_t{0xAB});
    EXPECT_EQ(LastBody(0x74), (Bytes{0x34, 0x12, 0x00, 0xAB}));
    endpoint.SetRegister(0x75, {1, 2, 3});
    EXPECT_EQ(facade->GetFlashRange(0x012345, 16), (Bytes{1, 2, 3}));
    // A three-byte address, low byte first, then the length 0x10 = 16. The simulator answers with
    // just three bytes and the facade hands back those three without padding.
    EXPECT_EQ(LastBody(0x75), (Bytes{0x45, 0x23, 0x01, 0x10}));
    EXPECT_THROW(facade->SetCurrentTime(DateTime(2009, 12, 31, 0, 0, 0, 0, DateTimeKind::Utc)),
                 ArgumentOutOfRangeException);
    // Still one clock request: the date before 2010 was refused before anything was sent.
    EXPECT_TRUE(endpoint.RequestsOf(0x04).size() == 1);
}

// A write the endpoint takes is what the next read of it answers.
TEST_F(CellularFacade, AWriteTakenShowsInTheReadThatFollows) {
    // Pairs a write with a check through the matching read. The lambdas capture the test's locals
    // by reference, so the cases must not outlive this test body.
    struct Case {
        const char* Name;
        std::function<SetResponse()> Write;
        std::function<bool()> ReadShowsIt;
    };
    // The milliseconds are zero because the clock carries whole seconds; a fraction would be lost
    // and the equality check would fail.
    const DateTime when(2021, 3, 4, 5, 6, 7, 0, DateTimeKind::Utc);
    ProfileTimings profile;
    profile.TimeSlot = 900;
    profile.ProfileInterval = 3600;
    ModemHostConfiguration modemHost;
    modemHost.HostName = "gw.example";
    modemHost.HostPort = 4059;
    const std::vector<Case> cases{
        {"clock", [&] { return facade->SetCurrentTime(when); }, [&] { return facade->GetCurrentTime() == when; }},
        {"profile timings", [&] { return facade->SetProfileTimings(profile); },
         [&] {
             const auto read = facade->GetProfileTimings();
             return read.TimeSlot == 900 && read.ProfileInterval == 3600;
         }},
        {"modem host", [&] { return facade->SetModemHostConfiguration(modemHost); },
         [&] {
             const auto read = facade->GetModemHostConfiguration();
             return read.HostName == "gw.example" && read.HostPort == 4059;
         }},
        {"hardware version", [&] { return facade->SetHardwareVersion("HW-7"); },
         [&] { return facade->GetHardwareVersion() == "HW-7"; }},
        {"operating mode", [&] { return facade->SetOperatingMode(OperatingMode::MobileMode); },
         [&] { return facade->GetOperatingMode() == OperatingMode::MobileMode; }},
        {"network type", [&] { return facade->SetNetworkType(NetworkType::GPRS); },
         [&] { return facade->GetNetworkType() == NetworkType::GPRS; }},
        {"reading of one unit", [&] { return facade->SetCurrentReading(Unit::Second, 123456); },
         [&] {
             // Also reads the other unit, so a write that ignores its unit argument is caught.
             return facade->GetCurrentReading(Unit::Second) == 123456u && facade->GetCurrentReading(Unit::First) == 0u;
         }},
        {"ram word", [&] { return facade->SetRam(0x2040, uint16_t{0xBEEF}); },
         [&] { return facade->GetRamWord(0x2040) == 0xBEEF && facade->GetRamByte(0x2041) == 0xBE; }},
        {"battery type", [&] { return facade->SetBatteryType(BatteryType::DCell); },
         [&] {
             // The fuel gauge of 80 is the 0x50 seeded in register 0x51 below. It must survive, as
             // setting the type may change no other battery field.
             const auto read = facade->GetBatteryInfo();
             return read.Type == BatteryType::DCell && read.FuelGauge == 80;
         }},
        {"adaptor of one unit", [&] { return facade->SetAdaptorType(Unit::Second, 0x05); },
         [&] {
             // Only the second unit's adaptor may change. The first keeps the 01 seeded in
             // register 0x15, and the channel type stays equal for both.
             const auto second = facade->GetChannelConfiguration(Unit::Second);
             const auto first = facade->GetChannelConfiguration(Unit::First);
             return static_cast<int>(second.AdaptorType) == 0x05 && second.ChannelType == first.ChannelType &&
                    static_cast<int>(first.AdaptorType) == 0x01;
         }},
        {"interval history", [&] { return facade->ClearIntervalHistory(Unit::Second); },
         [&] { return facade->GetIntervalHistory(Unit::Second, -1, 0).ToList().empty(); }},
    };
    // These seeds give the cases a known start: a zero reading, one stored record for the second
    // unit so that clearing it has an effect, a battery record and a channel configuration.
    endpoint.SetRegister(0x0F, {0x00, 0x00, 0x00, 0x00});
    endpoint.SetHistory(1, {Record(60, 7)});
    endpoint.SetRegister(0x51, {0x01, 0x50, 0x34, 0x12, 0x00, 0x00, 0x00});
    endpoint.SetRegister(0x15, {0x02, 0x01});
    // The cases run in order against the same simulator, so what one writes is still there for the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Write(), SetResponse::Ok);
        // Turns an exception from the read into a failure under this case's name, and the
        // remaining cases still run.
        try {
            EXPECT_TRUE(c.ReadShowsIt());
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST_F(CellularFacade, AWriteRefusedLeavesTheReadAsItWas) {
    endpoint.SetRegister(0x1D, {0x01});
    // Makes the write command 0x1E answer FF, which the sender maps to CommandFailed, while the
    // value behind the read command 0x1D stays 01.
    endpoint.SetRegister(0x1E, {0xFF});
    EXPECT_EQ(facade->SetNetworkType(NetworkType::GPRS), SetResponse::CommandFailed);
    EXPECT_EQ(facade->GetNetworkType(), NetworkType::CDMA);
}

TEST_F(CellularFacade, ReadsRecordsStatusAndModemProperties) {
    // Traced byte by byte: 02 is the D cell type, 0x50 is a gauge of 80, 34 12 is the voltage
    // 0x1234, and the final 01 is the charging flag.
    endpoint.SetRegister(0x51, {0x02, 0x50, 0x34, 0x12, 0x00, 0x00, 0x01});
    const auto battery = facade->GetBatteryInfo();
    EXPECT_EQ(battery.Type, BatteryType::DCell);
    EXPECT_EQ(battery.FuelGauge, 80);
    EXPECT_EQ(battery.PrimaryBatteryVoltage, 0x1234);
    EXPECT_TRUE(battery.IsCharging);

    endpoint.SetRegister(0x13, {0x01, 0x0A, 0x07, 0, 0, 0, 0, 0, 0, 0});
    const auto status = facade->GetExtendedStatus(Unit::First);
    EXPECT_EQ(status->EndpointType, EndpointType::KPX);
    EXPECT_EQ(status->Dials, 5);
    EXPECT_EQ(status->EncoderProtocol, EncoderProtocol::SensusProtocol);
    // Compares the whole list, so a missing, extra or reordered indicator fails.
    EXPECT_EQ(status->GetIndicators(),
              (std::vector<StatusIndicator>{StatusIndicator::Tamper, StatusIndicator::EncoderError,
                                            StatusIndicator::Programmed}));

    Bytes lines;
    // Three zero-terminated lines: an ordinary pair, one without a colon that must do no harm, and
    // one with two colons that is split at the first, leaving "b:c" as the value.
    for (const std::string line : {"IMEI:123", "X", "A:b:c"}) {
        lines.insert(lines.end(), line.begin(), line.end());
        lines.push_back(0);
    }
    endpoint.SetRegister(0x21, lines);
    const auto properties = facade->GetModemProperties();
    EXPECT_EQ(properties["IMEI"], "123");
    EXPECT_EQ(properties["A"], "b:c");
    // An unknown name reads as empty text and does not throw.
    EXPECT_EQ(properties["missing"], "");

    endpoint.SetRegister(0x11, {'G', 'C', '1', ';', 'M', '1', 'C', '0', '2', '9', '0', 0});
    const auto encoder = facade->GetFullEncoderMessage(Unit::First);
    EXPECT_TRUE(encoder.Kavlo);
    EXPECT_EQ(encoder.LowTemperature, false);
}

TEST_F(CellularFacade, SetsTheSerialNumberWithItsKeyKeptOutOfTheLog) {
    FakeChannel fake;
    endpoint.AttachTo(fake);
    // The fake lives on the stack, so the shared pointer gets a deleter that does nothing; the
    // default one would delete a local object. The fake is declared earlier and therefore outlives
    // the facade.
    TeskarCellularIRCommunications onFake(std::shared_ptr<FakeChannel>(&fake, [](FakeChannel*) {}), WithSalt(), clock);
    EXPECT_EQ(onFake.SetSerialNumber(Unit::First, "123456789012345"), SetResponse::Ok);
    const auto body = endpoint.RequestsOf(0x06).back().Body;
    // The expected body is the unit byte, 14 characters, a zero byte and the 32-byte key, 48 bytes
    // in all.
    Bytes expected{0x00};
    // The text field holds 14 characters and a terminator, so the fifteenth digit is dropped from
    // it.
    const std::string cut = "12345678901234";
    expected.insert(expected.end(), cut.begin(), cut.end());
    expected.push_back(0);
    // The key comes from all 15 digits, not from the shortened text; deriving it from the cut
    // number would give another key.
    const auto key = EncryptionKeyGenerator::Generate("123456789012345", Salt);
    expected.insert(expected.end(), key.begin(), key.end());
    EXPECT_EQ(body, expected);
    // The key's 32 bytes, after the frame header (5) and the unit and text (16),
    // and the frame's sum after them, which would give a key byte back.
    const auto redactions = fake.Redactions().back();
    // An ASSERT, because the indexing below needs both entries. The key covers frame offsets 21 to
    // 52 and the sum is at 53.
    ASSERT_EQ(redactions.size(), 2u);
    EXPECT_EQ(redactions[0].Offset, 5u + 16u);
    EXPECT_EQ(redactions[0].Count, 32u);
    EXPECT_EQ(redactions[1].Offset, 5u + 16u + 32u);
    EXPECT_EQ(redactions[1].Count, 1u);

    // Without settings the facade can still be built; it fails when an operation needs the salt.
    TeskarCellularIRCommunications withoutSalt(std::shared_ptr<FakeChannel>(&fake, [](FakeChannel*) {}), nullptr,
                                               clock);
    EXPECT_THROW(withoutSalt.SetSerialNumber(Unit::First, "1"), InvalidOperationException);
    // The fixture's endpoint outlives the local fake channel, so it must let go of it before the
    // test body ends.
    endpoint.Detach();
}

TEST_F(CellularFacade, TheEndpointChecksTheKeyOfAShortSerialNumber) {
    facade->SetSerialNumber(Unit::First, "90123456");
    // A number that fits its field has to arrive uncut, and the read at the end must return the
    // same text.
    EXPECT_EQ(endpoint.SerialNumber(), "90123456");
    EXPECT_TRUE(endpoint.KeyAccepted());
    EXPECT_EQ(facade->GetSerialNumber(Unit::First), "90123456");
}

TEST_F(CellularFacade, ReadsHistoryInBlocksOf42AndLimitsItByDays) {
    std::vector<Bytes> records;
    // One record an hour. The first has its own status bits so that decoding can be compared
    // between two records.
    for (uint32_t i = 0; i < 100; ++i) records.push_back(Record(3600 * i, 1000 + i, i == 0 ? 0x00A9 : 0x0041, -5));
    endpoint.SetHistory(0, records);

    Services::EmptyProgressReporter reporter;
    const auto history = facade->GetIntervalHistory(Unit::First, TeskarCellularIRCommunications::AllDays, 0, reporter);
    // Asking for all days must not send a 0x70 request.
    EXPECT_TRUE(endpoint.RequestsOf(0x70).empty());
    const auto reads = history.ToList();
    ASSERT_EQ(reads.size(), 100u);
    std::vector<uint8_t> counts;
    // Byte 3 of the request body is the number of records asked for: 100 records split into 42 +
    // 42 + 16.
    for (const auto& r : endpoint.RequestsOf(0x71)) counts.push_back(r.Body[3]);
    EXPECT_EQ(counts, (std::vector<uint8_t>{42, 42, 16}));
    // Progress counts blocks, not records, so three requests give a maximum of 3.
    EXPECT_EQ(reporter.MaxProgress(), 3);
    EXPECT_EQ(reporter.Progress(), 3);
    EXPECT_EQ(reads[0].Statuses,
              (std::vector<StatusIndicator>{StatusIndicator::Tamper, StatusIndicator::Leak, StatusIndicator::NoUsage,
                                            StatusIndicator::EncoderEmptyPipe}));
    // 0x0041 has two bits set yet gives one indicator, so the mapping is not simply one indicator
    // per set bit.
    EXPECT_EQ(reads[1].Statuses, (std::vector<StatusIndicator>{StatusIndicator::EncoderEmptyPipe}));
    EXPECT_EQ(reads[99].FullReading, 1099u);
    // The stored -5 comes back as -50: the decoder scales the raw temperature by ten.
    EXPECT_EQ(reads[99].Temperature, -50);

    // The limit is days times records per day: 1440 / 15 = 96 for one day, and 2 × 1440 / 60 = 48
    // below. Both are under the 100 stored, so it is the limit that decides the count.
    EXPECT_EQ(facade->GetIntervalHistory(Unit::First, 1, 15).ToList().size(), 96u);
    EXPECT_EQ(facade->GetIntervalHistory(Unit::First, 2, 60).ToList().size(), 48u);
}

TEST_F(CellularFacade, RefusesAnIntervalThatGivesNoRecordCountBeforeSending) {
    // The values just outside the valid range: 0 would divide by zero, and 1441 minutes is longer
    // than a day, so 1440 / 1441 gives no whole record.
    for (const uint16_t interval : {0, 1441}) {
        EXPECT_THROW(facade->GetIntervalHistory(Unit::First, 1, interval), ArgumentOutOfRangeException);
    }
    EXPECT_TRUE(endpoint.Requests().empty());
}

TEST_F(CellularFacade, DisposeStopsOperationsButLeavesTheChannelOpen) {
    facade->Dispose();
    // A second Dispose must do nothing and not throw.
    facade->Dispose();
    EXPECT_THROW(facade->GetFirmwareVersion(), ObjectDisposedException);
    // A new facade on the same channel still gets its answer, which shows that disposing the first
    // did not close the channel.
    TeskarCellularIRCommunications again(channel, nullptr, clock);
    EXPECT_EQ(again.GetFirmwareVersion(), "V1.0.0");
}

TEST_F(CellularFacade, ForceNetworkTransmitFollowsTheModemToItsEnd) {
    // Silences the simulator's own answer to 0x62 so that the test decides when the progress and
    // end frames arrive.
    endpoint.SetSilent(0x62, true);
    auto receiver = facade->ForceNetworkTransmit();
    const auto progress = SimulatedCellularEndpoint::Frame(0x22, Bytes{'U', 'p', 0});
    const auto end = SimulatedCellularEndpoint::Frame(0x62, Bytes{0x00});
    host->CrossCommunications().Write(progress);
    // The text comes back without its closing zero byte, and this type 0x22 frame does not end the
    // transmission.
    EXPECT_EQ(receiver.Receive(), "Up");
    host->CrossCommunications().Write(end);
    // The type 0x62 frame ends it; its result byte 00 is reported as text.
    EXPECT_EQ(receiver.Receive(), "Success");
}

TEST(CellularWakeUp, AnswersTrueOnlyOnTheWakeupReply) {
    ManualClock clock;
    FakeChannel channel;
    SimulatedCellularEndpoint endpoint;
    endpoint.AttachTo(channel);
    TeskarCellularWakeUpSender sender(clock);
    EXPECT_TRUE(sender.Wakeup(channel));
    EXPECT_EQ(endpoint.WakeupCount(), 1);
    // The endpoint stays attached and just stops giving the wakeup reply; the sender must return
    // false, not throw.
    endpoint.SetWakeupAnswer(false);
    EXPECT_FALSE(sender.Wakeup(channel));
}

// ---------------------------------------------------------------- firmware update

Bytes Image(std::size_t size) {
    Bytes image(size);
    // The cast keeps the low eight bits: index 0 gives 1, index 1 gives 8, and index 37 gives 260,
    // stored as 4.
    for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 7 + 1);
    return image;
}

TEST_F(CellularFacade, UpdatesFirmwareBlockByBlockAndValidatesTheVersionAsNumbers) {
    // Two blocks of 1024 and a single byte over, so the last block is nearly all filler.
    const auto bytes = Image(2049);
    IO::MemoryStream image(bytes);
    // Reported without the V that the expected version carries; the update must still count as
    // validated.
    endpoint.SetVersionAfterUpdate("1.2.10");
    endpoint.RefuseBlocks(1);
    Services::EmptyProgressReporter reporter;
    std::vector<Error> errors;
    facade->Bootload(0x301, "V1.2.10", 0x11223344, Bytes(16, 0xAB), image, reporter, errors, 1024);
    // The refused block is sent twice but counted once: the maximum is the number of blocks, not
    // of attempts.
    EXPECT_EQ(reporter.MaxProgress(), 3);
    EXPECT_EQ(endpoint.ReceivedImage(), bytes);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Type(), ErrorType::Warning);
    EXPECT_EQ(errors[0].Message(), "Retrying at index 0");
    // The last block is full size, its tail the fixed filler.
    const auto last = endpoint.RequestsOf(0x93).back().Body;
    ASSERT_EQ(last.size(), 4u + 1024u);
    // The block data follows a four-byte offset, so index 4 holds the image's one remaining byte
    // and the filler starts at index 5.
    EXPECT_EQ(last[4], bytes[2048]);
    EXPECT_EQ(last[5], 0xFF);
    EXPECT_EQ(last.back(), 0xFF);
}

TEST_F(CellularFacade, ARetriedBlockIsReadAgainFromTheOffsetTheEndpointAsksFor) {
    // The endpoint takes two blocks, refuses the third and asks for the second again.
    const auto bytes = Image(3000);
    IO::MemoryStream image(bytes);
    endpoint.RefuseBlockAt(2048, 1024);
    Services::EmptyProgressReporter reporter;
    std::vector<Error> errors;
    facade->Bootload(0x301, "V2.0", 1, Bytes(16), image, reporter, errors, 1024);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Message(), "Retrying at index 1024");
    const auto blocks = endpoint.RequestsOf(0x93);
    // The offsets sent are 0, 1024, 2048, then 1024 and 2048 again, so index 3 is the first block
    // after the refusal.
    ASSERT_EQ(blocks.size(), 5u);
    const auto& retried = blocks[3].Body;
    // 1024 is 0x0400, little-endian 00 04 00 00.
    EXPECT_EQ(Bytes(retried.begin(), retried.begin() + 4), (Bytes{0x00, 0x04, 0x00, 0x00}));
    // The data must match the offset as well: the image stream has to be moved back, or the block
    // would carry bytes from further on.
    EXPECT_EQ(Bytes(retried.begin() + 4, retried.end()), Bytes(bytes.begin() + 1024, bytes.begin() + 2048));
    EXPECT_EQ(endpoint.ReceivedImage(), bytes);
}

TEST_F(CellularFacade, ABlockRefusedThreeTimesEndsTheUpdate) {
    IO::MemoryStream image(Image(3000));
    endpoint.RefuseBlocks(3);
    Services::EmptyProgressReporter reporter;
    std::vector<Error> errors;
    facade->Bootload(0x301, "V2.0", 1, Bytes(16), image, reporter, errors, 1024);
    ASSERT_FALSE(errors.empty());
    // Looks at the last entry, since warnings about retries may come before the final error.
    EXPECT_EQ(errors.back().Type(), ErrorType::GenericError);
    EXPECT_EQ(errors.back().Message(), "Failed to update endpoint at index 0");
    EXPECT_EQ(endpoint.RequestsOf(0x93).size(), 3u);
    // The version request 0x01 belongs to validation, which must not run once loading has failed.
    EXPECT_TRUE(endpoint.RequestsOf(0x01).empty());
}

TEST_F(CellularFacade, ResumesAtTheIndexEnteringAnswersAndCountsBlocksOfTheSizeGiven) {
    const auto bytes = Image(2049);
    IO::MemoryStream image(bytes);
    // The endpoint already holds the first 1024 bytes, so sending must start at that index.
    endpoint.ResumeWith(Bytes(bytes.begin(), bytes.begin() + 1024));
    Services::EmptyProgressReporter reporter;
    std::vector<Error> errors;
    facade->Bootload(0x301, "V2.0", 1, Bytes(16), image, reporter, errors, 512);
    EXPECT_TRUE(errors.empty());
    // The maximum covers the whole image, 2049 / 512 rounded up to 5, although only the three
    // blocks after the resume point are sent.
    EXPECT_EQ(reporter.MaxProgress(), 5);
    std::vector<Bytes> offsets;
    for (const auto& block : endpoint.RequestsOf(0x93))
        offsets.emplace_back(block.Body.begin(), block.Body.begin() + 4);
    // 1024, 1536 and 2048 as little-endian offsets: 0x0400, 0x0600 and 0x0800.
    EXPECT_EQ(offsets, (std::vector<Bytes>{{0x00, 0x04, 0, 0}, {0x00, 0x06, 0, 0}, {0x00, 0x08, 0, 0}}));
    EXPECT_EQ(endpoint.ReceivedImage(), bytes);
}

// An endpoint that steers the offsets wrongly ends the update with an error, never a loop.
TEST_F(CellularFacade, AnIndexThatDoesNotAdvanceOrPassesTheImageEndsTheUpdate) {
    struct Case {
        const char* Name;
        std::function<void(SimulatedCellularEndpoint&)> Misbehave;
        std::size_t Blocks;
        std::string Error;
    };
    // In the first case the index never leaves 0 and three sends use up the attempts. In the
    // second, block 0 goes out once, then 1024 and 2048 alternate four times: 1 + 4 × 2 = 9.
    const std::vector<Case> cases{
        {"Ok without advancing", [](auto& e) { e.AnswerBlocksAt(0); }, 3, "Failed to update endpoint at index 0"},
        {"asking for a block again and again", [](auto& e) { e.RefuseBlockAt(2048, 1024, true); }, 9,
         "Failed to update endpoint at index 1024"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets its own simulator and channel, so the request counts start at zero and no
        // steering carries over.
        SimulatedCellularEndpoint misbehaving{Salt};
        auto crossed = std::make_shared<CrossOverRawCommunications>();
        misbehaving.AttachTo(crossed->CrossCommunications());
        TeskarCellularIRCommunications onIt(
            std::make_shared<ConfiguredRawIRSerialCommunications>(crossed, nullptr, clock), WithSalt(), clock);
        c.Misbehave(misbehaving);
        IO::MemoryStream image(Image(3000));
        Services::EmptyProgressReporter reporter;
        std::vector<Error> errors;
        onIt.Bootload(0x301, "V2.0", 1, Bytes(16), image, reporter, errors, 1024);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.back().Type(), ErrorType::GenericError);
        EXPECT_EQ(errors.back().Message(), c.Error);
        EXPECT_EQ(misbehaving.RequestsOf(0x93).size(), c.Blocks);
        EXPECT_TRUE(misbehaving.RequestsOf(0x01).empty());
        misbehaving.Detach();
    }
}

// An index at or past the image's end leaves nothing to send: the loading
// ends there and the version is validated.
TEST_F(CellularFacade, AnIndexAtOrPastTheImagesEndEndsTheLoadingAndValidates) {
    struct Case {
        const char* Name;
        std::size_t Length;
        std::function<void(SimulatedCellularEndpoint&)> Steer;
        std::size_t Blocks;
        std::vector<std::string> Errors;  // besides none
    };
    // With 5000 answered to the first block of a 3000-byte image, loading stops after one block;
    // resuming at 3001 sends none. In both, the update never completes, so the old version is
    // still reported.
    const std::vector<Case> cases{
        // 1024 + 1024 + 1024 = 3072 for the last block of 2049 bytes.
        {"the last block answered with its whole length", 2049, [](auto& e) { e.AnswerWholeBlocks(true); }, 3, {}},
        {"the image's end exactly", 2048, [](auto& e) { e.AnswerWholeBlocks(true); }, 2, {}},
        {"Ok far past the image",
         3000,
         [](auto& e) { e.AnswerBlocksAt(5000); },
         1,
         {"Validation failure unable to update endpoint Endpoint is reporting version V1.0"}},
        {"entering past the image",
         3000,
         [](auto& e) { e.ResumeWith(Image(3001)); },
         0,
         {"Validation failure unable to update endpoint Endpoint is reporting version V1.0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SimulatedCellularEndpoint steering{Salt};
        // The version before the update; it differs from the V2.0 asked for, so an incomplete load
        // shows up in validation.
        steering.SetFirmwareVersion("V1.0");
        auto crossed = std::make_shared<CrossOverRawCommunications>();
        steering.AttachTo(crossed->CrossCommunications());
        TeskarCellularIRCommunications onIt(
            std::make_shared<ConfiguredRawIRSerialCommunications>(crossed, nullptr, clock), WithSalt(), clock);
        c.Steer(steering);
        const auto bytes = Image(c.Length);
        IO::MemoryStream image(bytes);
        Services::EmptyProgressReporter reporter;
        std::vector<Error> errors;
        onIt.Bootload(0x301, "V2.0", 1, Bytes(16), image, reporter, errors, 1024);
        std::vector<std::string> messages;
        for (const auto& e : errors) messages.push_back(e.Message());
        EXPECT_EQ(messages, c.Errors);
        EXPECT_EQ(steering.RequestsOf(0x93).size(), c.Blocks);
        // Validation asks for the version exactly once in every case, even when no block was sent.
        EXPECT_EQ(steering.RequestsOf(0x01).size(), 1u);
        // The received image is compared just where the update succeeds; the other cases leave
        // blocks out.
        if (c.Errors.empty()) {
            EXPECT_EQ(steering.ReceivedImage(), bytes);
        }
        steering.Detach();
    }
}

TEST_F(CellularFacade, ReportsAValidationFailureAndANeverEnteredBootLoader) {
    IO::MemoryStream image(Image(100));
    // The 100 bytes load in a single block; the reported version then differs from V2.0 and fails
    // the update.
    endpoint.SetVersionAfterUpdate("V1.9");
    Services::EmptyProgressReporter reporter;
    std::vector<Error> errors;
    facade->Bootload(0x301, "V2.0", 1, Bytes(16), image, reporter, errors, 1024);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().Message(),
              "Validation failure unable to update endpoint Endpoint is reporting version V1.9");

    // Silence on a serial port is a time-out: two entries, then the failure.
    FakeChannel fake;
    endpoint.AttachTo(fake);
    endpoint.SetSilent(0x90, true);
    TeskarCellularIRCommunications onFake(std::shared_ptr<FakeChannel>(&fake, [](FakeChannel*) {}), nullptr, clock);
    // A new stream for the second update, as the first one has already been read.
    IO::MemoryStream again(Image(100));
    EXPECT_EQ(onFake.Bootload(0x301, "V2.0", again), SetResponse::CommandFailed);
    // One entry from the first update and two unanswered ones here; the single 0x93 block below
    // also belongs to the first update, so none was sent after the silence.
    EXPECT_EQ(endpoint.RequestsOf(0x90).size(), 1u + 2u);
    EXPECT_TRUE(endpoint.RequestsOf(0x93).size() == 1u);
    endpoint.Detach();
}

// ---------------------------------------------------------------- pseudo-terminal

TEST(CellularOverPty, ReadsTheFirmwareVersionAndHistory) {
    Testing::Pty pty;
    ManualClock clock;
    // Bytes cross a real terminal here, so the manual clock is also given some real time for the
    // peer's answer.
    clock.SetRealGrace(Testing::PeerDeadline);
    SimulatedCellularEndpoint endpoint{Salt};
    // Set before serving starts, so the record is in place when the first request comes. History
    // index 1 is read back as Unit::Second.
    endpoint.SetHistory(1, {Record(60, 7)});
    endpoint.Serve(pty);
    auto channel = std::make_shared<ConfiguredRawIRSerialCommunications>(
        pty.SlaveName(), 9600, Communication::Serial::Parity::None, 8, Communication::Serial::StopBits::One, false,
        nullptr, clock);
    {
        // The inner scope ends the facade before the channel under it is disposed.
        TeskarCellularIRCommunications facade(channel, WithSalt(), clock);
        EXPECT_EQ(facade.GetFirmwareVersion(), "V1.0.0");
        const auto reads = facade.GetIntervalHistory(Unit::Second, -1, 0).ToList();
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0].FullReading, 7u);
    }
    // The facade leaves its channel open, so the test closes it, and does so before the endpoint
    // lets go of the terminal.
    channel->Dispose();
    endpoint.Detach();
}

}  // namespace
