/*
 * Drives device-family detection over an in-memory channel pair and checks three outcomes: the
 * wrapper it returns, the coded error it ends in, and the order in which MruWakeup will try its
 * senders next time. That order is static state that outlives a detection, so the tests that loop
 * over cases reset it before each one. A family that answers moves its sender to the front; a
 * failed detection leaves the order alone. The tests at the end do without a channel and run the
 * retry routines on a session that counts its calls and fails on demand.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "commands/CommandFixture.hpp"
#include "commands/wakeup/AutoSensingWakeupSender.hpp"
#include "commands/wakeup/ISuspendedCommunicationsExtensions.hpp"
#include "commands/wakeup/MruWakeup.hpp"
#include "core/EnumNames.hpp"
#include "core/Exceptions.hpp"
#include "errors/ForwardErrorException.hpp"
#include "sim/endpoint/SimulatedZelEndpoint.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "sim/transport/SimulatedLcdRegister.hpp"

namespace Varnok::Testing {
namespace {

using namespace Ostrel::Commands;
using Ostrel::Domain::Communication::ForwardErrorException;
using Bytes = std::vector<uint8_t>;

// A snapshot of the sender keys, first to be tried first. It copies the keys, so a later detection
// does not change a result already taken.
std::vector<std::string> Order() {
    std::vector<std::string> keys;
    for (const auto& entry : MruWakeup::WakeupSenders()) keys.push_back(entry.Key);
    return keys;
}

// The order before any sender has been stamped, and the one Reset() restores.
const std::vector<std::string> FreshOrder{"auto", "vor", "drissellcd"};

class Wakeup : public CommandFixture {
protected:
    // The device end answers the auto-sensing burst (and nothing else) with `reply`.
    void AnswerBurstWith(Bytes reply) {
        // The handler keeps its own copy of the reply, because it runs after this method has
        // returned and its parameter is gone.
        DeviceEnd().AddDataReceived([reply](Communication::IRawCommunications& device, const auto& e) {
            // Only the last byte received decides: data ending in 0x95 counts as the burst, and
            // anything else gets silence. The empty check has to stand first, since back() on an
            // empty vector is undefined. An empty reply keeps the device silent even to the burst.
            if (!e.Value.empty() && e.Value.back() == 0x95 && !reply.empty()) device.Write(reply);
        });
    }

    // Each call asks the fixture for a channel, but the sender order lives in MruWakeup, so a
    // second call in the same test starts with the order the first one left.
    std::unique_ptr<IComms> Detect() { return MruWakeup::Wakeup(NewChannel(), Environment()); }

    // The coded error detection ends in.
    Ostrel::Model::CodedError Failure() {
        // Only ForwardErrorException is caught. Any other exception leaves the method and fails
        // the test by itself.
        try {
            Detect();
        } catch (const ForwardErrorException& e) {
            return e.Error;
        }
        // ADD_FAILURE is used because the fatal gtest macros return without a value and so cannot
        // stand in a method that returns one. The empty error then goes on to the caller's
        // comparisons.
        ADD_FAILURE() << "detection did not fail";
        return {};
    }
};

// A null pointer gives false, since dynamic_cast passes null through, so a detection without a
// result fails the expectation instead of crashing. It is also true for a class derived from T;
// the table test below compares typeid where the exact class matters.
template <class T>
bool Is(const std::unique_ptr<IComms>& comms) {
    return dynamic_cast<const T*>(comms.get()) != nullptr;
}

// Auto stands first but only a Vor endpoint is attached, so the turn passes to vor. Its success
// moves it from second place to first while the other two keep their order among themselves.
TEST_F(Wakeup, AFreshProcessTriesAutoThenVorThenTheRegisterAndCanBeReset) {
    EXPECT_EQ(Order(), FreshOrder);
    SimulatedVorEndpoint vor(SimulatedVorEndpoint::TestSignOnWord, SimulatedVorEndpoint::TestMasterKeyText());
    vor.AttachTo(DeviceEnd());
    EXPECT_TRUE(Is<VorComms>(Detect()));
    EXPECT_EQ(Order(), (std::vector<std::string>{"vor", "auto", "drissellcd"}));
    MruWakeup::Reset();
    EXPECT_EQ(Order(), FreshOrder);
}

// The auto-sensing reply decides the family.
TEST_F(Wakeup, TheAutoSensingReplyTellsTheFamily) {
    struct Case {
        const char* name;
        Bytes reply;
        const std::type_info& family;
    };
    const uint8_t b = 0x21;
    // Each frame ends in the low byte of the sum of its bytes from 0x4B on: 0x4B + 0x04 + 0x02 +
    // 0x05 = 0x56. The newer platform and extended Zel frames differ, apart from that checksum, in
    // one byte, 0x05 against 0x04, so that byte must tell them apart. In the noise case the two
    // leading bytes have to be skipped and left out of the sum.
    const std::vector<Case> cases{
        {"newer platform", {0x4B, 0x04, 0x00, 0x00, 0x02, 0x05, 0x56}, typeid(PgComms)},
        {"Zel", {0x4B, 0x03, 0x00, b, static_cast<uint8_t>(0x4B + 3 + b)}, typeid(ZelComms)},
        {"extended Zel", {0x4B, 0x04, 0x00, 0x00, 0x02, 0x04, 0x55}, typeid(ExZelComms)},
        {"noise first", {0x11, 0x22, 0x4B, 0x03, 0x00, b, static_cast<uint8_t>(0x4B + 3 + b)}, typeid(ZelComms)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MruWakeup::Reset();
        // A new pair comes before the handler is added, so that the reply handler of the previous
        // case does not answer this one as well.
        host = std::make_shared<Communication::CrossOverRawCommunications>();
        AnswerBurstWith(c.reply);
        const auto comms = Detect();
        // The typeid below looks through the pointer for the object's real class, so a null result
        // has to end the test here.
        ASSERT_NE(comms, nullptr);
        EXPECT_EQ(typeid(*comms), c.family);
        EXPECT_EQ(Order(), FreshOrder);  // auto re-stamped, still first
    }
}

// A reply that arrives but cannot be used ends detection with an error. Only silence passes the
// turn to the next sender.
TEST_F(Wakeup, BadAutoSensingRepliesEndDetectionWithTheirCodesAndStampNothing) {
    struct Case {
        const char* name;
        Bytes reply;
        const char* code;
        const char* message;
    };
    // The first two frames have correct checksums, such as 0x4B + 0x03 + 0x01 = 0x4F, so it is
    // their type that is refused. In the checksum case the sum is 0x6F and the frame says 0x70.
    // The last frame stops before its end, which gives the same code as no answer at all.
    const std::vector<Case> cases{
        {"type 1",
         {0x4B, 0x03, 0x01, 0x00, 0x4F},
         "DI-107",
         "Unknown device detected. Please ensure that the device is compatible with software."},
        {"type 2, body 07", {0x4B, 0x04, 0x00, 0x00, 0x02, 0x07, 0x58}, "DI-107", nullptr},
        {"checksum", {0x4B, 0x03, 0x00, 0x21, 0x70}, "DI-106", "Wakeup checksum mismatch"},
        {"no 0x4B",
         {0x11, 0x22, 0x33},
         "DI-104",
         "Unexpected data stream encountered  Please ensure the correct com port is selected for the IR Programming "
         "Cable"},
        {"length 0", {0x4B, 0x00}, "DI-103", nullptr},
        {"cut short", {0x4B, 0x03, 0x00}, "DI-102", nullptr},
    };
    // A Vor endpoint woken before moves vor ahead; an auto failure must not
    // move auto back ahead of it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MruWakeup::Reset();
        host = std::make_shared<Communication::CrossOverRawCommunications>();
        AnswerBurstWith(c.reply);
        const auto error = Failure();
        EXPECT_EQ(error.Code, c.code);
        // A null message in the table means that only the code is compared.
        if (c.message != nullptr) {
            EXPECT_EQ(error.Message, c.message);
        }
        EXPECT_EQ(Order(), FreshOrder);
    }
}

TEST_F(Wakeup, SilenceAfterTheBurstPassesTheTurnWithinTwoSeconds) {
    SimulatedLcdRegister lcd;
    lcd.AttachTo(DeviceEnd());
    const auto before = clock.Now();
    // The register is last in the fresh order, so reaching it shows that auto and vor both gave up
    // without raising an error.
    EXPECT_TRUE(Is<DrisselLcdComms>(Detect()));
    // auto waited its 2000 ms window, not the channel's 15 s read time-out.
    const auto autoWindow = AutoSensingWakeupSender::ReplyWindow;
    EXPECT_GE(clock.Now() - before, autoWindow);
    // The winner moves from third place to first; auto and vor only shift down by one.
    EXPECT_EQ(Order(), (std::vector<std::string>{"drissellcd", "auto", "vor"}));
    EXPECT_EQ(lcd.Register().WakeupCount(), 1);
}

// With no device attached the whole list is tried in vain. The caller gets a read time-out, and
// since no sender succeeded none is stamped.
TEST_F(Wakeup, NoFamilyAnsweringIsATimeout) {
    const auto error = Failure();
    EXPECT_EQ(error.Code, "DI-102");
    EXPECT_EQ(error.Action, "Read");
    EXPECT_EQ(Order(), FreshOrder);
}

// The Vor endpoint lives in its own block so that it is gone when the Zel attaches to the same
// device end. The second detection starts with vor, hears nothing and goes on to auto, whose
// success turns vor, auto, drissellcd back into auto, vor, drissellcd.
TEST_F(Wakeup, AfterAVorEndpointTheNextDetectionTriesVorFirst) {
    {
        SimulatedVorEndpoint vor(SimulatedVorEndpoint::TestSignOnWord, SimulatedVorEndpoint::TestMasterKeyText());
        vor.AttachTo(DeviceEnd());
        EXPECT_TRUE(Is<VorComms>(Detect()));
    }
    SimulatedZelEndpoint zel;
    zel.AttachTo(DeviceEnd());
    EXPECT_TRUE(Is<ZelComms>(Detect()));
    EXPECT_EQ(Order(), (std::vector<std::string>{"auto", "vor", "drissellcd"}));
}

TEST_F(Wakeup, TheFamiliesOfTheSimulatedDevicesAreDetected) {
    {
        SimulatedPelagonDevice device;
        device.AttachTo(DeviceEnd());
        EXPECT_TRUE(Is<PgComms>(Detect()));
    }
    {
        SimulatedZelEndpoint zel;
        zel.AttachTo(DeviceEnd());
        EXPECT_TRUE(Is<ZelComms>(Detect()));
    }
}

// Each family's wrapper leaves on the channel the delay its row names.
TEST_F(Wakeup, EachFamilysWrapperLeavesItsRowsDelayOnTheChannel) {
    // The devices are declared outside the loop because the attach functions hold references to
    // them and run later, one per case.
    SimulatedPelagonDevice pelagon;
    SimulatedZelEndpoint zel;
    SimulatedVorEndpoint vor(SimulatedVorEndpoint::TestSignOnWord, SimulatedVorEndpoint::TestMasterKeyText());
    SimulatedLcdRegister lcd;
    struct Case {
        DeviceFamily family;
        std::function<void()> attach;
    };
    // The extended Zel is played by a canned reply to the burst; the other four families have a
    // simulated device.
    const std::vector<Case> cases{
        {DeviceFamily::Pelagon, [&] { pelagon.AttachTo(DeviceEnd()); }},
        {DeviceFamily::Zel, [&] { zel.AttachTo(DeviceEnd()); }},
        {DeviceFamily::ExtendedZel,
         [&] {
             AnswerBurstWith({0x4B, 0x04, 0x00, 0x00, 0x02, 0x04, 0x55});
         }},
        {DeviceFamily::Vor, [&] { vor.AttachTo(DeviceEnd()); }},
        {DeviceFamily::DrisselLcd, [&] { lcd.AttachTo(DeviceEnd()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(EnumName(c.family).value_or("?"));
        MruWakeup::Reset();
        host = std::make_shared<Communication::CrossOverRawCommunications>();
        c.attach();
        const auto channel = NewChannel();
        const auto comms = MruWakeup::Wakeup(channel, Environment());
        ASSERT_EQ(comms->Family(), c.family);
        // Compares pointers: the wrapper must hold the very channel that was handed to detection,
        // not another one over the same line.
        EXPECT_EQ(comms->RawComms(), channel);
        // A row without a delay of its own must leave 0 on the channel.
        EXPECT_EQ(channel->WakeupDelay(), FamilyTable::Of(c.family).WakeupDelay.value_or(0));
        // All four are detached whichever one the case attached, so detaching a device that is not
        // attached has to do nothing.
        pelagon.Detach();
        zel.Detach();
        vor.Detach();
        lcd.Detach();
    }
}

// Comparing addresses shows that a lookup returns the table's own row and not a copy. It also
// catches two rows with one key, since a lookup can return only one of them.
TEST(FamilyTable, EveryRowIsFoundByItsKey) {
    for (const auto& row : FamilyTable::Detections()) EXPECT_EQ(FamilyTable::FindDetection(row.Key), &row);
    EXPECT_EQ(FamilyTable::FindDetection("cellular"), nullptr);
    for (const auto& row : FamilyTable::Families()) EXPECT_EQ(&FamilyTable::Of(row.Family), &row);
}

// NewWakeup finds the same device but keeps no memory of it: vor stays second, where MruWakeup
// would have moved it to the front.
TEST_F(Wakeup, FixedOrderDetectionStampsNothing) {
    SimulatedVorEndpoint vor(SimulatedVorEndpoint::TestSignOnWord, SimulatedVorEndpoint::TestMasterKeyText());
    vor.AttachTo(DeviceEnd());
    EXPECT_TRUE(Is<VorComms>(NewWakeup::Wakeup(NewChannel(), Environment())));
    EXPECT_EQ(Order(), FreshOrder);
}

// ---- the shared routines ----

TEST(IsRandel, SerialNumbersFromSixtyToSeventyMillion) {
    using ISuspendedCommunicationsExtensions::IsRandel;
    // The range includes its lower end and excludes its upper one.
    EXPECT_FALSE(IsRandel(59'999'999u));
    EXPECT_TRUE(IsRandel(60'000'000u));
    EXPECT_TRUE(IsRandel(69'999'999u));
    EXPECT_FALSE(IsRandel(70'000'000u));
}

// A session whose sends fail and receives come back empty a given number of times.
class CountingSession final : public Pelagon::IPacketSession {
public:
    // The three failure counters are set by the test and run down by one per matching call. Once a
    // counter reaches zero or below, its failure no longer happens.
    int sendFailures = 0;
    int emptyReceives = 0;
    int throwingReceives = 0;
    int sends = 0;
    int receives = 0;
    // 's' a send, 'r' a receive, in the order they came.
    std::string calls;

    void Send(const Pelagon::PelagonPacketBuilder&) override {
        ++sends;
        calls += 's';
        // With sendFailures at 2 the first two calls throw and the third, which sees 0, goes
        // through. The call was counted above, so failed attempts show in sends and calls.
        if (sendFailures-- > 0) throw TimeoutException();
    }
    std::shared_ptr<Pelagon::PelagonPacket> Receive() override {
        ++receives;
        calls += 'r';
        // Throwing calls come before empty ones, and a call that throws leaves emptyReceives
        // untouched. With 2 throwing and 1 empty the calls give error, error, nothing, packet.
        if (throwingReceives-- > 0) throw Exception("bad frame");
        if (emptyReceives-- > 0) return nullptr;
        return std::make_shared<Pelagon::PelagonPacket>(std::string("1"));
    }
    Pelagon::PacketToken AddPacketReceived(Pelagon::PacketReceivedHandler) override { return 0; }
    void RemovePacketReceived(Pelagon::PacketToken) override {}
    void Dispose() override {}
};

TEST(SendWithRetry, SwallowsAllButTheLastFailure) {
    using ISuspendedCommunicationsExtensions::SendWithRetry;
    const Pelagon::PelagonPacketBuilder builder;
    struct Case {
        int retries, failures, sends;
        bool throws;
    };
    // The retries number is the total of attempts, not the extra ones: with 5, four failures are
    // swallowed and the fifth escapes. Zero and negative numbers still make one attempt.
    for (const auto c : {Case{5, 0, 1, false}, Case{5, 4, 5, false}, Case{5, 5, 5, true}, Case{1, 1, 1, true},
                         Case{0, 1, 1, true}, Case{-3, 0, 1, false}}) {
        SCOPED_TRACE(testing::Message() << c.retries << " retries, " << c.failures << " failures");
        CountingSession session;
        session.sendFailures = c.failures;
        if (c.throws)
            EXPECT_THROW(SendWithRetry(session, builder, c.retries), TimeoutException);
        else
            EXPECT_NO_THROW(SendWithRetry(session, builder, c.retries));
        EXPECT_EQ(session.sends, c.sends);
    }
}

TEST(ReceiveWithRetry, TakesNothingAsAFailureUntilTheLastAttempt) {
    using ISuspendedCommunicationsExtensions::ReceiveWithRetry;
    {
        CountingSession session;
        session.emptyReceives = 5;
        EXPECT_EQ(ReceiveWithRetry(session, 5), nullptr);  // the fifth's none, without an error
        EXPECT_EQ(session.receives, 5);
    }
    {
        // Two errors, then one empty receive, then the packet: four calls, one fewer than allowed.
        // Errors and empty receives use up the same allowance.
        CountingSession session;
        session.throwingReceives = 2;
        session.emptyReceives = 1;
        EXPECT_NE(ReceiveWithRetry(session, 5), nullptr);
        EXPECT_EQ(session.receives, 4);
    }
    {
        // The only attempt is also the last, so its error reaches the caller.
        CountingSession session;
        session.throwingReceives = 1;
        EXPECT_THROW(ReceiveWithRetry(session, 1), Exception);
        EXPECT_EQ(session.receives, 1);
    }
    {
        CountingSession session;
        session.emptyReceives = 1;
        EXPECT_EQ(ReceiveWithRetry(session, 0), nullptr);
        EXPECT_EQ(session.receives, 1);
    }
}

// The send is retried on its own and the reply is then awaited without a
// second send: a device that took the request is never asked twice.
TEST(ExchangeWithRetry, SendsUntilOneGoesThroughThenReceivesUntilAPacketComes) {
    using ISuspendedCommunicationsExtensions::ExchangeWithRetry;
    const Pelagon::PelagonPacketBuilder builder;
    struct Case {
        int sendFailures, emptyReceives, throwingReceives;
        std::string_view calls;
        const char* ending;  // "packet", "none" or "throws"
    };
    // No retry number is passed, and the default allows five attempts for each half separately. In
    // the second case four sends fail and the fifth passes, then two errors and two empty receives
    // come before the packet on the fifth receive. When all five sends fail, nothing is received
    // at all.
    for (const auto& c :
         {Case{0, 0, 0, "sr", "packet"}, Case{4, 2, 2, "sssssrrrrr", "packet"}, Case{5, 0, 0, "sssss", "throws"},
          Case{0, 5, 0, "srrrrr", "none"}, Case{0, 0, 5, "srrrrr", "throws"}}) {
        SCOPED_TRACE(std::string(c.calls));
        CountingSession session;
        session.sendFailures = c.sendFailures;
        session.emptyReceives = c.emptyReceives;
        session.throwingReceives = c.throwingReceives;
        std::string ending;
        try {
            // A null packet after the last receive is a normal return, kept apart from an error.
            ending = ExchangeWithRetry(session, builder) ? "packet" : "none";
        } catch (const Exception&) {
            ending = "throws";
        }
        EXPECT_EQ(ending, c.ending);
        EXPECT_EQ(session.calls, c.calls);
    }
}

}  // namespace
}  // namespace Varnok::Testing
