// The Vor infrared facade end to end: the simulated endpoint on the far side
// of the in-memory channel pair, behind the configured serial channel that
// wakes it and signs on.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/services/EmptyProgressReporter.hpp"
#include "core/services/FixedTimeProvider.hpp"
#include "endpoint/vor/TeskarVorIRCommunications.hpp"
#include "endpoint/vor/TeskarVorWakeUpSender.hpp"
#include "endpoint/vor/VorFrames.hpp"
#include "sim/endpoint/SimulatedVorEndpoint.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/BlockLog.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/CrossOverRawCommunications.hpp"
#include "transport/LegacyPasswordGenerator.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Communication::Teskar;
using Varnok::Communication::CrossOverRawCommunications;
using Varnok::Communication::LegacyPasswordGenerator;
using Varnok::Communication::Teskar::Vor::TeskarVorIRCommunications;
using Varnok::Communication::Teskar::Vor::TeskarVorWakeUpSender;
using Varnok::Communication::Teskar::Vor::VorGasStatus;
using Varnok::Communication::Teskar::Vor::VorProfileReadStatus;
using Varnok::Ostrel::Communication::ConfiguredRawIRSerialCommunications;
using Varnok::Testing::ManualClock;
using Varnok::Testing::RecordingLog;
using Varnok::Testing::SimulatedVorEndpoint;
using Bytes = std::vector<uint8_t>;
using Fault = SimulatedVorEndpoint::ProfileFault;

// The simulator supplies the settings, so the host side matches the endpoint it talks to. Passing
// false leaves out the sign-on word.
std::shared_ptr<Services::ISettingsProvider> Configured(bool withWord = true) {
    return SimulatedVorEndpoint::HostSettings(withWord);
}

// `count` reads, read 1 the newest: read n holds base - 3 * (n - 1).
std::vector<std::optional<uint32_t>> Profile(int count, uint32_t base = 500'000) {
    std::vector<std::optional<uint32_t>> reads;
    // Reads fall by 3 with age: with the default base, read 1 is 500,000 and read 100 is 499,703.
    // Each value is distinct, so a read that is lost, doubled or out of place shows.
    for (int n = 1; n <= count; ++n) reads.push_back(base - 3u * static_cast<uint32_t>(n - 1));
    return reads;
}

// Requests go from the facade through the channel to host, and the endpoint answers on the other
// side of that pair. Waits run on the manual clock, so time-outs cost no real time, while the
// fixed time provider dates the profile reads.
class VorFacade : public ::testing::Test {
protected:
    void SetUp() override {
        endpoint.AttachTo(host->CrossCommunications());
        facade = std::make_unique<TeskarVorIRCommunications>(channel, settings, clock, time);
    }

    // Returns the payloads of one request type in the order the endpoint got them. They accumulate
    // until ClearRequests, so checks with exact lists depend on what ran before.
    std::vector<Bytes> Payloads(uint8_t type) const {
        std::vector<Bytes> payloads;
        for (const auto& r : endpoint.RequestsOf(type)) payloads.push_back(r.Payload);
        return payloads;
    }

    // Members are built in the order declared. The channel takes host, log and clock, so it must
    // come after them, and the facade is made in SetUp once the endpoint is attached.
    ManualClock clock;
    std::shared_ptr<Services::ISettingsProvider> settings = Configured();
    std::shared_ptr<Services::FixedTimeProvider> time =
        std::make_shared<Services::FixedTimeProvider>(DateTime(2026, 3, 1, 12, 30, 45, 0, DateTimeKind::Utc));
    std::shared_ptr<CrossOverRawCommunications> host = std::make_shared<CrossOverRawCommunications>();
    SimulatedVorEndpoint endpoint{"QWERTY", SimulatedVorEndpoint::TestMasterKeyText()};
    std::shared_ptr<RecordingLog> log = std::make_shared<RecordingLog>();
    std::shared_ptr<ConfiguredRawIRSerialCommunications> channel =
        std::make_shared<ConfiguredRawIRSerialCommunications>(host, log, clock);
    std::unique_ptr<TeskarVorIRCommunications> facade;
};

// ---------------------------------------------------------------- wake-up and sign-on

TEST_F(VorFacade, WakesAndSignsOnWithTheWordAndTheDerivedKeyBeforeTheFirstExchange) {
    // A fixed challenge lets the test derive the expected key itself.
    endpoint.SetChallenge({1, 2, 3, 4, 5, 6, 7, 8});
    endpoint.SetSerialField(12345678);
    EXPECT_EQ(facade->GetSerialNumber(EndpointType::QXN), 12345678u);
    EXPECT_EQ(endpoint.WakeupCount(), 1);
    EXPECT_EQ(endpoint.SignOnCount(), 1);
    std::string masterKey = SimulatedVorEndpoint::TestMasterKeyText();
    const Bytes key = LegacyPasswordGenerator::GetKey(Bytes{1, 2, 3, 4, 5, 6, 7, 8}, masterKey);
    // The word goes first, filled with zeros to eight bytes, and then the key for the challenge.
    EXPECT_EQ(endpoint.SignOnPayloads(), (std::vector<Bytes>{{'Q', 'W', 'E', 'R', 'T', 'Y', 0, 0}, key}));

    // Awake for a second after the endpoint last spoke.
    clock.Advance(900);
    facade->GetSerialNumber(EndpointType::QXN);
    EXPECT_EQ(endpoint.WakeupCount(), 1);
    // Counted from the second call, 1100 ms is past the second of wakefulness, so the third call
    // has to wake the endpoint again.
    clock.Advance(1100);
    facade->GetSerialNumber(EndpointType::QXN);
    EXPECT_EQ(endpoint.WakeupCount(), 2);
}

TEST_F(VorFacade, TheSignOnWordAndTheKeyNeverReachTheBlockLog) {
    // The sender straight on the logging channel, not on its inner one.
    TeskarVorWakeUpSender sender(settings, clock);
    ASSERT_TRUE(sender.Wakeup(*channel));
    std::string masterKey = SimulatedVorEndpoint::TestMasterKeyText();
    // No challenge was set in this test, so these are the eight bytes the simulator uses by
    // default.
    const Bytes key = LegacyPasswordGenerator::GetKey(Bytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}, masterKey);
    // Drops the eight characters of "Writing " and leaves the key as it would look inside a log
    // line.
    const std::string keyText = Varnok::Communication::BlockLog::Written(key).substr(8);
    int redacted = 0;
    for (const auto& line : log->DebugLines()) {
        EXPECT_EQ(line.find("51 57 45 52 54 59"), std::string::npos) << line;
        EXPECT_EQ(line.find(keyText), std::string::npos) << line;
        if (line.find("** ** ** ** ** ** ** **") == std::string::npos) continue;
        ++redacted;
        // The CRC over the frame would give the hidden bytes back.
        EXPECT_EQ(line.substr(0, 16), "Writing 87 ** **") << line;
    }
    // One line for the word and one for the key. A count of zero would mean that the checks inside
    // the loop never ran.
    EXPECT_EQ(redacted, 2);
}

TEST(SimulatedVorEndpoint, AnswersOnlyItsOwnBurst) {
    SimulatedVorEndpoint endpoint{"QWERTY", SimulatedVorEndpoint::TestMasterKeyText()};
    // A burst is a run of zero bytes closed by one byte. That closing byte decides whether this
    // endpoint answers.
    const auto burst = [](std::size_t zeros, uint8_t last) {
        Bytes bytes(zeros, 0x00);
        bytes.push_back(last);
        return bytes;
    };
    EXPECT_TRUE(endpoint.Feed(burst(1000, 0x95)).empty());
    EXPECT_TRUE(endpoint.Feed(burst(1000, 0x72)).empty());
    EXPECT_EQ(endpoint.WakeupCount(), 0);
    // However the burst is split.
    EXPECT_TRUE(endpoint.Feed(Bytes(100, 0x00)).empty());
    // The simulator keeps the zeros between feeds: 100 and then 140 count as one run, closed by
    // 0x87.
    EXPECT_EQ(endpoint.Feed(burst(140, 0x87)), Bytes{0x78});
    EXPECT_EQ(endpoint.WakeupCount(), 1);
    // Nothing but the challenge before the sign-on.
    EXPECT_TRUE(endpoint.Feed(Varnok::Communication::Teskar::Vor::VorRequestCodec::Encode(0x01, {})).empty());
    // The eight challenge bytes come back inside a frame, which makes eleven.
    EXPECT_EQ(endpoint.Feed(Varnok::Communication::Teskar::Vor::VorRequestCodec::Encode(0x04, {})).size(), 11u);
}

// Answering the burst but not the sign-on is a refusal, kept for the command
// until the next call; silence is not.
TEST_F(VorFacade, AnEndpointThatSignsOnWronglyRefusesAndOneThatKeepsSilentIsNotThere) {
    // The first fields set up the far endpoint. Field awake is the expected result of Wakeup, and
    // refused is what SignOnRefused must say afterwards.
    struct Case {
        const char* name;
        std::string word;
        std::string masterKey;
        bool answersBurst;
        bool awake;
        bool refused;
    };
    const std::vector<Case> cases{
        {"right word and key", "QWERTY", SimulatedVorEndpoint::TestMasterKeyText(), true, true, false},
        {"another master key", "QWERTY", std::string(96, '0'), true, false, true},
        {"another sign-on word", "ASDFGH", SimulatedVorEndpoint::TestMasterKeyText(), true, false, true},
        {"silent", "QWERTY", SimulatedVorEndpoint::TestMasterKeyText(), false, false, false},
    };
    ManualClock local;
    // One sender serves all the cases, so each call must clear the refusal of the one before: the
    // silent row follows a refused one and expects false.
    TeskarVorWakeUpSender sender(settings, local);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CrossOverRawCommunications pair;
        SimulatedVorEndpoint other{c.word, c.masterKey};
        other.SetAnswersBurst(c.answersBurst);
        other.AttachTo(pair.CrossCommunications());
        // The clock runs on from case to case, so the wait is measured from here.
        const auto start = local.NowMilliseconds();
        EXPECT_EQ(sender.Wakeup(pair), c.awake);
        EXPECT_EQ(sender.SignOnRefused(), c.refused);
        // A rejected sign-on is not counted, so the simulator confirms on its own side what Wakeup
        // returned.
        EXPECT_EQ(other.SignOnCount(), c.awake ? 1 : 0);
        // Silence ends the wait for the answer to the burst, not a read time-out.
        if (!c.answersBurst) {
            EXPECT_EQ(local.NowMilliseconds() - start, 2000);
        }
    }
    // Without the word, a silent line still just answers false.
    CrossOverRawCommunications silent;
    EXPECT_FALSE(TeskarVorWakeUpSender(Configured(false), local).Wakeup(silent));
}

TEST_F(VorFacade, AnEndpointThatAnswersWithoutAConfiguredWordFailsNamingTheSetting) {
    // The endpoint still answers the burst, and that is when the missing word matters. On a silent
    // line the same settings simply give false.
    facade = std::make_unique<TeskarVorIRCommunications>(channel, Configured(false), clock, time);
    try {
        facade->GetSerialNumber(EndpointType::QXN);
        ADD_FAILURE() << "no error";
    } catch (const InvalidOperationException& e) {
        EXPECT_NE(e.Message().find("VNK.TeskarVorWakeUpSender.SignOnWord"), std::string::npos) << e.Message();
    }
    // The word is looked up before the challenge is requested, so nothing of the sign-on is sent.
    EXPECT_TRUE(endpoint.RequestsOf(0x04).empty());
}

TEST_F(VorFacade, ASilentEndpointEndsInATimeOut) {
    endpoint.SetAnswersBurst(false);
    EXPECT_THROW(facade->GetSerialNumber(EndpointType::QXN), TimeoutException);
    // Three attempts, each waking twice.
    EXPECT_EQ(endpoint.WakeupCount(), 6);
    // The facade must not send its own request to an endpoint that was never woken.
    EXPECT_TRUE(endpoint.RequestsOf(0x01).empty());
}

// ---------------------------------------------------------------- identity, memory and mode

TEST_F(VorFacade, TheSerialNumberRuleAndTheReading) {
    struct Case {
        uint32_t Field;
        uint8_t Extra;
        EndpointType Type;
        uint32_t Serial;
    };
    // A serial below 10,000,000 gets 70,000,000 added: 1,234,567 becomes 71,234,567, while
    // 10,000,000 stays. For KPX the extra byte is the top byte of the serial. For YKT it is left
    // out, so 0x123456 is taken as 1,193,046 and becomes 71,193,046.
    for (const auto& c : std::vector<Case>{{1'234'567, 0, EndpointType::QXN, 71'234'567},
                                           {10'000'000 & 0xFFFFFF, 10'000'000 >> 24, EndpointType::KPX, 10'000'000},
                                           {0x123456, 0x05, EndpointType::KPX, 0x05123456},
                                           {0x123456, 0x05, EndpointType::YKT, 71'193'046},
                                           {0xABCDEF, 0x05, EndpointType::YKT, 0xABCDEF}}) {
        SCOPED_TRACE(c.Serial);
        endpoint.SetSerialField(c.Field, c.Extra);
        EXPECT_EQ(facade->GetSerialNumber(c.Type), c.Serial);
    }
    endpoint.SetMemory(0x0214, {0x40, 0xE2, 0x01});
    // For YKT the extra byte belongs to the reading, which is why its serial leaves it out. The
    // bytes 40 E2 01, low byte first, are 123,456, and with 0x02 on top they become 0x0201E240.
    endpoint.SetSerialField(1, 0x02);
    EXPECT_EQ(facade->GetReading(EndpointType::QXN), 123456u);
    EXPECT_EQ(facade->GetReading(EndpointType::YKT), 0x0201E240u);

    // QXN readings have three bytes, so 0x0A is dropped and the fourth byte is zero. YKT below
    // keeps all four.
    facade->SetReading(0x0A0B0C0D, EndpointType::QXN);
    EXPECT_EQ(endpoint.Memory(0x0214, 4), (Bytes{0x0D, 0x0C, 0x0B, 0x00}));
    facade->SetReading(0x0A0B0C0D, EndpointType::YKT);
    EXPECT_EQ(endpoint.Memory(0x0214, 4), (Bytes{0x0D, 0x0C, 0x0B, 0x0A}));
}

TEST_F(VorFacade, MemoryReadsAndWritesAtTheirAddresses) {
    // One byte each for numerator and denominator, then four for the rollover, low byte first: 40
    // 42 0F 00 is 0x000F4240, or 1,000,000.
    endpoint.SetMemory(0x027A, {3, 7, 0x40, 0x42, 0x0F, 0x00});
    EXPECT_EQ(facade->GetReadingRatioNumerator(), 3);
    EXPECT_EQ(facade->GetReadingRatioDenominator(), 7);
    EXPECT_EQ(facade->GetReadingRollover(), 1'000'000u);
    // A read request carries a four-byte address, low byte first, and then the number of bytes
    // wanted.
    EXPECT_EQ(Payloads(0x08),
              (std::vector<Bytes>{{0x7A, 0x02, 0, 0, 1}, {0x7B, 0x02, 0, 0, 1}, {0x7C, 0x02, 0, 0, 4}}));

    facade->SetReadingRatioNumerator(9);
    facade->SetReadingRatioDenominator(2);
    facade->SetReadingRollover(0x01020304);
    facade->SetStatus(0x81);
    facade->StartHighPower(30);
    EXPECT_EQ(endpoint.Memory(0x027A, 6), (Bytes{9, 2, 4, 3, 2, 1}));
    EXPECT_EQ(endpoint.Memory(0x0213, 1), Bytes{0x81});
    EXPECT_EQ(endpoint.Memory(0x02D3, 1), Bytes{0x23});
    facade->StopRadio();
    // Stopping and starting the radio write the byte that GetOperatingMode reads: for QXN, 0x0F
    // means sleep and 0x00 mobile.
    EXPECT_EQ(endpoint.Memory(0x0219, 1), Bytes{0x0F});
    facade->StartRadio();
    EXPECT_EQ(endpoint.Memory(0x0219, 1), Bytes{0x00});
    facade->PauseRadio();
    // Pausing is a request of its own with an empty payload, not a write to memory.
    EXPECT_EQ(Payloads(0x0B), std::vector<Bytes>{Bytes{}});

    // Only the top bit counts: 0x80 means yes, and 0x7F, with all the others set, means no.
    endpoint.SetMemory(0x021B, {0x80});
    EXPECT_TRUE(facade->GetProfilingAbility());
    endpoint.SetMemory(0x021B, {0x7F});
    EXPECT_FALSE(facade->GetProfilingAbility());
}

TEST_F(VorFacade, TheProfileIntervalIsWrittenWithItsCode) {
    // The low twelve bits hold the minutes and the top four a code that depends on the interval.
    // 1440 is 0x5A0 and is stored as 0x95A0, low byte first. The top bit lands in the byte at
    // 0x021B, the one GetProfilingAbility tests.
    for (const auto& [interval, word] :
         std::vector<std::pair<uint16_t, Bytes>>{{15, {0x0F, 0x80}}, {1440, {0xA0, 0x95}}, {720, {0xD0, 0xA2}}}) {
        SCOPED_TRACE(interval);
        facade->SetProfileInterval(interval);
        EXPECT_EQ(endpoint.Memory(0x021A, 2), word);
        // Reading back must strip the code, otherwise 15 would return as 0x800F.
        EXPECT_EQ(facade->GetProfileInterval(), interval);
    }
    // 321 does not fit in one byte, so the count must be put together from two.
    endpoint.SetProfile(Profile(321));
    EXPECT_EQ(facade->GetProfileReadsCount(), 321);
    // Asking from read 1 for zero reads returns the count without starting a download. The profile
    // tests below see this request first.
    EXPECT_EQ(Payloads(0x0C).back(), (Bytes{1, 0, 0, 0}));
}

TEST_F(VorFacade, TheOperatingModeFromTheRadioControlByte) {
    struct Case {
        uint8_t Byte;
        EndpointType Type;
        uint32_t Serial;
        OperatingMode Mode;
    };
    // The meaning of the byte depends on type and serial. For GasIntegral from 80,000,000 up the
    // top bit is ignored, so 0x88 acts as 0x08, and 0x01 is unknown. One serial lower, 0x01 means
    // sleep.
    for (const auto& c : std::vector<Case>{
             {0x0F, EndpointType::QXN, 12345678, OperatingMode::SleepMode},
             {0x00, EndpointType::QXN, 12345678, OperatingMode::MobileMode},
             {0x02, EndpointType::QXN, 12345678, OperatingMode::Unknown},
             {0x08, EndpointType::KPX, 12345678, OperatingMode::WakeOnComsumption},
             {0x88, EndpointType::GasIntegral, 80'000'000, OperatingMode::WakeOnComsumption},
             {0x80, EndpointType::GasIntegral, 80'000'000, OperatingMode::MobileMode},
             {0x09, EndpointType::GasIntegral, 80'000'000, OperatingMode::SleepMode},
             {0x01, EndpointType::GasIntegral, 80'000'000, OperatingMode::Unknown},
             {0x01, EndpointType::GasIntegral, 79'999'999, OperatingMode::SleepMode},
         }) {
        SCOPED_TRACE(static_cast<int>(c.Byte));
        endpoint.SetMemory(0x0219, {c.Byte});
        EXPECT_EQ(facade->GetOperatingMode(c.Type, c.Serial), c.Mode);
    }
}

TEST_F(VorFacade, TheStatusAndTheGasStatusFromMemory) {
    endpoint.SetMemory(0x0213, {0x29});
    auto status = facade->GetStatus();
    EXPECT_EQ(status->EndpointType, EndpointType::KPX);
    // A status that is not gas costs a single one-byte read. This must be checked before the gas
    // status below adds more reads.
    EXPECT_EQ(Payloads(0x08), std::vector<Bytes>{(Bytes{0x13, 0x02, 0x00, 0x00, 0x01})});

    endpoint.SetMemory(0x0213, {0x82});
    // A gas status also needs the counter and the rollover, which lie apart from the status byte,
    // so the facade has to fetch them too.
    endpoint.SetMemory(0x027A, {3, 1, 0x40, 0x42, 0x0F, 0x00});
    auto gas = std::dynamic_pointer_cast<VorGasStatus>(facade->GetStatus());
    ASSERT_NE(gas, nullptr);
    EXPECT_EQ(gas->CounterNumerator, 3);
    EXPECT_EQ(gas->Rollover, 1'000'000u);
    EXPECT_EQ(gas->GetIndicators(), std::vector<StatusIndicator>{StatusIndicator::MagneticTamper});
}

// ---------------------------------------------------------------- profile

class VorProfile : public VorFacade {
protected:
    void SetUp() override {
        // The base fixture comes first, since it attaches the endpoint and makes the facade.
        VorFacade::SetUp();
        endpoint.SetMemory(0x021C, {5, 0});  // the newest read is 5 minutes old
    }
    // 12:30:45 less 5 minutes, cut to the minute.
    const DateTime base{2026, 3, 1, 12, 25, 0, 0, DateTimeKind::Utc};
};

TEST_F(VorProfile, DownloadsEveryReadNewestLast) {
    endpoint.SetProfile(Profile(100));
    Services::EmptyProgressReporter reporter;
    // -1 asks for all the reads the endpoint holds, here 100 taken every 60 minutes.
    const auto result = facade->GetProfileReads(-1, 60, 1'000'000, reporter);
    EXPECT_EQ(result.Status, VorProfileReadStatus::Complete);
    ASSERT_EQ(result.Reads.size(), 100u);
    // The result runs from oldest to newest, so the front is read 100: 500,000 - 297 = 499,703,
    // dated 99 hours before base.
    EXPECT_EQ(result.Reads.front().FullReading, 500'000u - 3u * 99u);
    EXPECT_EQ(result.Reads.front().ReadingDate, base.AddMinutes(-60 * 99));
    EXPECT_EQ(result.Reads.back().FullReading, 500'000u);
    // Consumption is the difference from the read before, which Profile fixes at 3.
    EXPECT_EQ(result.Reads.back().Consumption, 3);
    EXPECT_EQ(result.Reads.back().ReadingDate, base);
    EXPECT_EQ(reporter.MaxProgress(), 100);
    EXPECT_EQ(reporter.Progress(), 100);
    // The request names the oldest read wanted and how many to send, each in two bytes, low byte
    // first.
    EXPECT_EQ(Payloads(0x0C).back(), (Bytes{100, 0, 100, 0}));
    // A full frame holds 40 reads, so 100 come as reads 100 to 61, 60 to 21 and 20 to 1.
    EXPECT_EQ(endpoint.ProfileFramesSent(), 3u);

    // Two days of hourly reads.
    EXPECT_EQ(facade->GetProfileReads(2, 60, 1'000'000).Reads.size(), 48u);
}

TEST_F(VorProfile, ACorruptedOrDroppedFrameIsFetchedAgainInARepairRound) {
    for (const Fault fault : {Fault::Corrupt, Fault::Drop}) {
        SCOPED_TRACE(static_cast<int>(fault));
        endpoint.SetProfile(Profile(100));
        // Frames are numbered from zero over the life of the endpoint, not per download. Adding 1
        // to the number already sent hits the second frame of the next download on both passes.
        endpoint.FailProfileFrame(endpoint.ProfileFramesSent() + 1, fault);
        // Without this the second pass would also count the requests of the first.
        endpoint.ClearRequests();
        const auto result = facade->GetProfileReads(-1, 60, 1'000'000);
        EXPECT_EQ(result.Status, VorProfileReadStatus::Complete);
        ASSERT_EQ(result.Reads.size(), 100u);
        for (std::size_t i = 0; i < result.Reads.size(); ++i)
            ASSERT_EQ(result.Reads[i].FullReading, 500'000u - 3u * static_cast<uint32_t>(99 - i)) << i;
        // The second frame (reads 60 to 21) asked for again, and only it: the
        // frame after a broken one is read whole.
        EXPECT_EQ(Payloads(0x0C).back(), (Bytes{60, 0, 40, 0}));
        EXPECT_EQ(Payloads(0x0C).size(), 3u) << "the count, the download and one repair";
    }
}

TEST_F(VorProfile, ARepeatedFrameCountsOnceAndTheStreamEndsAtTheReadsAsked) {
    endpoint.SetProfile(Profile(100));
    // The second frame (reads 60 to 21) again and again, and never the third.
    endpoint.FailProfileFrame(1, Fault::Repeat);
    Services::EmptyProgressReporter reporter;
    // The elapsed time on the manual clock shows whether the download ended by itself or waited
    // for a frame that never came.
    const auto before = clock.Now();
    const auto result = facade->GetProfileReads(-1, 60, 1'000'000, reporter);
    // It stops reading at the 100th frame, not when the repeats run out and a frame wait expires.
    EXPECT_LT((clock.Now() - before).count(), 2000);
    EXPECT_EQ(result.Status, VorProfileReadStatus::Complete);
    ASSERT_EQ(result.Reads.size(), 100u);
    for (std::size_t i = 0; i < result.Reads.size(); ++i)
        ASSERT_EQ(result.Reads[i].FullReading, 500'000u - 3u * static_cast<uint32_t>(99 - i)) << i;
    // Progress counts distinct reads, so the repeats do not push it past 100.
    EXPECT_EQ(reporter.Progress(), 100);
    // After 100 frames the rest is fetched in a repair round.
    EXPECT_EQ(Payloads(0x0C).back(), (Bytes{20, 0, 20, 0}));
    EXPECT_EQ(Payloads(0x0C).size(), 3u) << "the count, the download and one repair";
}

TEST_F(VorProfile, AFrameRepeatedInARepairDownloadCountsOnce) {
    endpoint.SetProfile(Profile(140));
    // Reads 100 to 61 broken and 60 to 21 lost leave one gap of 80 reads;
    // its repair download then sends reads 100 to 61 again and again.
    endpoint.FailProfileFrame(1, Fault::Corrupt);
    endpoint.FailProfileFrame(2, Fault::Drop);
    // The first download sends frames 0 to 3, the last one being reads 20 to 1. Frame 4 is
    // therefore the first frame of the repair.
    endpoint.FailProfileFrame(4, Fault::Repeat);
    const auto result = facade->GetProfileReads(-1, 60, 1'000'000);
    EXPECT_EQ(result.Status, VorProfileReadStatus::Complete);
    ASSERT_EQ(result.Reads.size(), 140u);
    for (std::size_t i = 0; i < result.Reads.size(); ++i)
        ASSERT_EQ(result.Reads[i].FullReading, 500'000u - 3u * static_cast<uint32_t>(139 - i)) << i;
    // The repeats end the first repair at its reads asked; the second repair brings the gap whole.
    EXPECT_EQ(Payloads(0x0C), (std::vector<Bytes>{{1, 0, 0, 0}, {140, 0, 140, 0}, {100, 0, 80, 0}, {100, 0, 80, 0}}));
}

TEST_F(VorProfile, FramesThatStayBrokenGivePartialReadsSaySo) {
    endpoint.SetProfile(Profile(100));
    // The second frame (ordinal 1), and each of the five repairs of it (3 to 7).
    for (std::size_t ordinal : {1, 3, 4, 5, 6, 7}) endpoint.FailProfileFrame(ordinal, Fault::Corrupt);
    // The download uses frames 0 to 2 and each repair sends a single frame of 40 reads, so five
    // repairs use up 3 to 7. After the fifth the facade gives up and returns what it has.
    const auto result = facade->GetProfileReads(-1, 60, 1'000'000);
    EXPECT_EQ(result.Status, VorProfileReadStatus::Partial);
    EXPECT_EQ(result.Expected, 100);
    // The first and third frames hold 40 and 20 reads. The missing 40 show as the difference from
    // Expected.
    EXPECT_EQ(result.Reads.size(), 60u);
    EXPECT_EQ(Payloads(0x0C).size(), 1u + 1u + 5u);
}

TEST_F(VorProfile, ACancelledReadKeepsWhatCameAndSaysSo) {
    endpoint.SetProfile(Profile(100));
    // Cancels itself as soon as progress rises above zero, which puts the cancellation right after
    // the first frame.
    class CancelAfterFirst final : public Services::IProgressReporter {
    public:
        bool Canceled() const override { return canceled_; }
        void SetCanceled(bool value) override { canceled_ = value; }
        int32_t Progress() const override { return progress_; }
        void SetProgress(int32_t value) override {
            progress_ = value;
            // Setting progress to 0 at the start must not cancel, or no read at all would come
            // back.
            if (value > 0) canceled_ = true;
        }
        int32_t MaxProgress() const override { return 0; }
        void SetMaxProgress(int32_t) override {}
        std::optional<std::string> ProgressText() const override { return std::nullopt; }
        void SetProgressText(std::optional<std::string>) override {}
        Services::ProgressStyle Style() const override { return Services::ProgressStyle::Blocks; }
        void SetStyle(Services::ProgressStyle) override {}

    private:
        bool canceled_ = false;
        int32_t progress_ = 0;
    } reporter;
    const auto result = facade->GetProfileReads(-1, 60, 1'000'000, reporter);
    EXPECT_EQ(result.Status, VorProfileReadStatus::Canceled);
    // The first frame is kept whole, and no repair round goes after the 60 reads that are missing.
    EXPECT_EQ(result.Reads.size(), 40u);
}

TEST_F(VorProfile, DeviceValuesThatCannotDivideAreRefusedBeforeAnythingIsSent) {
    EXPECT_THROW(facade->GetProfileReads(-1, 0, 1'000'000), ArgumentOutOfRangeException);
    EXPECT_THROW(facade->GetProfileReads(-1, 60, 0), ArgumentOutOfRangeException);
    // -1 has a meaning, all reads, but -2 has none. The other two arguments are valid here, so the
    // count alone is refused.
    EXPECT_THROW(facade->GetProfileReads(-2, 60, 10), ArgumentOutOfRangeException);
    EXPECT_TRUE(endpoint.Requests().empty());
}

TEST_F(VorProfile, AFailedStartOfTheDownloadIsReported) {
    endpoint.SetProfile(Profile(100));
    // A download that never starts must end in an exception, not in a partial result with no
    // reads.
    endpoint.SetDownloadSilent(true);
    EXPECT_THROW(facade->GetProfileReads(-1, 60, 1'000'000), TimeoutException);
}

class VorWrappedProfile : public VorProfile {
protected:
    void SetUp() override {
        VorProfile::SetUp();
        // One part of 511 pages of 21 reads before the wrap, one page in use.
        endpoint.SetMemory(0x02FC, {0x01, 0x42});
        endpoint.SetMemory(0x0213, {0x40, 0, 0, 0, 0, 0});
        // 511 pages of 21 reads hold 10,731, so of 10,800 reads 69 are left for the second part.
        endpoint.SetProfile(Profile(10'800, 900'000));
    }
};

TEST_F(VorWrappedProfile, ReadsBothPartsWithTheWrapBitClearedForTheFirst) {
    // The position byte moves the wrap by a third of itself: 7 gives two reads
    // more in the first part and two fewer in the second.
    struct Case {
        uint8_t Position;
        Bytes FirstPart;
        Bytes SecondPart;
        double IntervalsBack;  // of the second part's last read
    };
    // 0x29EB is 10,731 and 0x29ED is 10,733. A position of 7 gives 7 / 3 = 2 in whole numbers, so
    // the parts become 10,733 and 67, still 10,800 together.
    for (const auto& c : {Case{0, {0xEB, 0x29, 0xEB, 0x29}, {69, 0, 69, 0}, 10'731},
                          Case{7, {0xED, 0x29, 0xED, 0x29}, {69, 0, 67, 0}, 10'733 + 3 - 1}}) {
        SCOPED_TRACE(c.Position);
        // 0x40 is the wrap bit in the status byte, and the position is the sixth byte from there.
        endpoint.SetMemory(0x0213, {0x40, 0, 0, 0, 0, c.Position});
        // Keeps the downloads and writes of the previous case out of the checks below.
        endpoint.ClearRequests();
        const auto result = facade->GetProfileReads(-1, 15, 1'000'000);
        EXPECT_EQ(result.Status, VorProfileReadStatus::Complete);
        ASSERT_EQ(result.Reads.size(), 10'800u);
        const auto downloads = Payloads(0x0C);
        // The first part is looked for anywhere in the list, because the count request comes
        // before it. The second part must be the last download.
        EXPECT_NE(std::find(downloads.begin(), downloads.end(), c.FirstPart), downloads.end());
        EXPECT_EQ(downloads.back(), c.SecondPart);
        // The second part is the older one, yet it is placed after the first. With position 0 its
        // newest read lies 10,731 intervals of 15 minutes before base, so the whole list is not in
        // date order.
        EXPECT_EQ(result.Reads.back().ReadingDate, base.AddMinutes(-15.0 * c.IntervalsBack));
        std::vector<Bytes> statusWrites;
        // A write carries a four-byte address before its data. Selecting 13 02 keeps the writes to
        // 0x0213, and the data starts at the fifth byte.
        for (const auto& p : Payloads(0x09))
            if (p[0] == 0x13 && p[1] == 0x02) statusWrites.push_back(Bytes(p.begin() + 4, p.end()));
        // The wrap bit is cleared once before the first part and put back once. Leaving it cleared
        // would change the endpoint's own status for later readers.
        EXPECT_EQ(statusWrites, (std::vector<Bytes>{{0x00}, {0x40}}));
        EXPECT_EQ(endpoint.Memory(0x0213, 1), Bytes{0x40});
    }
}

TEST_F(VorWrappedProfile, TheStatusRestoreIsReadBackAndRetriedOnce) {
    // Lets one write to the status byte through and drops the next: the clearing works, the
    // restore is lost, and the second try must succeed.
    endpoint.IgnoreWrites(0x0213, 1, 1);
    EXPECT_EQ(facade->GetProfileReads(-1, 15, 1'000'000).Status, VorProfileReadStatus::Complete);
    EXPECT_EQ(endpoint.Memory(0x0213, 1), Bytes{0x40});

    endpoint.SetMemory(0x0213, {0x40});
    // Now the restore and its retry are both dropped. The caller must hear of it, because the
    // endpoint is left with its wrap bit cleared.
    endpoint.IgnoreWrites(0x0213, 2, 1);
    try {
        facade->GetProfileReads(-1, 15, 1'000'000);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("status byte was not restored"), std::string::npos) << e.Message();
    }
}

}  // namespace
