// The configured serial channel over a scripted inner channel or a recording
// port: block log, wake-up decisions, opening, control lines, unsolicited data.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <thread>

#include "FakeSerialPort.hpp"
#include "core/Exceptions.hpp"
#include "errors/ForwardErrorException.hpp"
#include "settings/SettingsModel.hpp"
#include "sim/core/Pty.hpp"
#include "sim/transport/FakeChannel.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/PeerDeadline.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/CommConfiguration.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/NullWakeupSender.hpp"
#include "transport/RawSerialPortCommunications.hpp"
#include "transport/VorRfConfiguration.hpp"
#include "transport/ZelRfConfiguration.hpp"
#include "transport/serial/SerialPort.hpp"

namespace {

using namespace Varnok;
using Varnok::Communication::IRawCommunications;
using Varnok::Communication::IWakeupSender;
using Varnok::Communication::RedactedRange;
using Varnok::Communication::Serial::Parity;
using Varnok::Communication::Serial::StopBits;
using Varnok::Ostrel::Communication::CommConfiguration;
using Varnok::Ostrel::Communication::ConfiguredRawIRSerialCommunications;
using Varnok::Ostrel::Communication::RawSerialPortCommunications;
using Varnok::Ostrel::Communication::VorRfConfiguration;
using Varnok::Ostrel::Communication::ZelRfConfiguration;
using Varnok::Ostrel::Domain::Communication::ForwardErrorException;
using Varnok::Ostrel::Models::SettingsModel;
using Varnok::Testing::FakeChannel;
using Varnok::Testing::FakeSerialPort;
using Varnok::Testing::ManualClock;
using Varnok::Testing::Pty;
using Varnok::Testing::RecordingLog;
using Bytes = std::vector<uint8_t>;

// Answers each wake-up from a script, writing a burst on the channel it gets.
class ScriptedSender final : public IWakeupSender {
public:
    // The script must hold at least one answer, because the last one is repeated once the script
    // has run out.
    explicit ScriptedSender(std::vector<bool> answers) : answers_(std::move(answers)) {}
    // The burst is written before the answer is given, so even a failed wake-up leaves its three
    // bytes in the channel's list of writes. The tests count on that when they add up bursts and
    // frames.
    bool Wakeup(IRawCommunications& communications) override {
        channels.push_back(&communications);
        const Bytes burst{0x00, 0x00, 0x95};
        communications.Write(burst);
        const bool answer = calls < answers_.size() ? answers_[calls] : answers_.back();
        ++calls;
        return answer;
    }
    std::size_t calls = 0;
    // Kept only to compare identities, to show which channel the sender was handed; the sender
    // does not own them.
    std::vector<IRawCommunications*> channels;

private:
    std::vector<bool> answers_;
};

// Stands for a sender that fails with an error of its own instead of answering false, which the
// channel has to treat differently.
class ThrowingSender final : public IWakeupSender {
public:
    bool Wakeup(IRawCommunications&) override { throw TimeoutException(); }
};

// The channel is built from the three members above it, so they must stay declared before it:
// members are initialised in order of declaration and destroyed in reverse. Nothing has been read
// when a test starts, so the channel counts the device as never heard from.
class ConfiguredChannel : public ::testing::Test {
protected:
    ManualClock clock;
    std::shared_ptr<FakeChannel> inner = std::make_shared<FakeChannel>("COM7");
    std::shared_ptr<RecordingLog> log = std::make_shared<RecordingLog>();
    ConfiguredRawIRSerialCommunications channel{inner, log, clock};

    void HearFromDevice() {
        inner->QueueRead({0x06});
        channel.ReadByte();
    }
    void WriteFrame() { channel.Write(Bytes{0x82, 0x02, 0x11, 0x95}); }
};

// A write is logged with spaces, a block read with dashes and a single byte as bare hexadecimal.
// Only what was actually read is logged, not the room left in the buffer.
TEST_F(ConfiguredChannel, LogsEachBlockAtDebugLevelInItsOwnForm) {
    channel.Write(Bytes{0x0A, 0x1B, 0x2C});
    inner->QueueRead({0x0A, 0x1B, 0x2C, 0x3D});
    Bytes buffer(5, 0xEE);
    // Offset 1 and count 3 leave the first and last buffer bytes at 0xEE, and the fourth queued
    // byte stays for the next read.
    EXPECT_EQ(channel.Read(buffer, 1, 3), 3);
    EXPECT_EQ(buffer, (Bytes{0xEE, 0x0A, 0x1B, 0x2C, 0xEE}));
    EXPECT_EQ(channel.ReadByte(), 0x3D);
    inner->SetEndOfStreamWhenEmpty(true);
    // The end-of-stream value -1 is logged like a byte, and as a 32-bit number it prints as
    // FFFFFFFF. A block read that returns 0 logs nothing, which is why five reads and writes leave
    // four lines.
    EXPECT_EQ(channel.ReadByte(), -1);
    EXPECT_EQ(channel.Read(buffer, 0, 5), 0);

    EXPECT_EQ(log->DebugLines(),
              (std::vector<std::string>{"Writing 0A 1B 2C", "Reading 0A-1B-2C", "Reading 3D", "Reading FFFFFFFF"}));
    // Compares with the entries of all levels, so a line logged at another level would show up
    // here.
    EXPECT_EQ(log->Entries().size(), 4u);
}

TEST_F(ConfiguredChannel, RedactedBytesAreMaskedInTheLogButSentUnchanged) {
    const Bytes frame{0xB4, 0x11, 0x22, 0x33, 0x44, 0x55, 0x99};
    // The two adjoining ranges cover indexes 1 to 4, giving four masks. The empty range at index 6
    // lies inside the block and masks nothing, so 99 stays readable.
    const std::vector<RedactedRange> secret{{1, 2}, {3, 2}, {6, 0}};
    channel.Write(frame, secret);

    EXPECT_EQ(log->DebugLines(), (std::vector<std::string>{"Writing B4 ** ** ** ** 55 99"}));
    ASSERT_EQ(inner->Writes().size(), 1u);
    // The mask belongs to the log text alone; the bytes sent must be the original ones.
    EXPECT_EQ(inner->Writes()[0], frame);
    // Passed on, so a carrier that logs on its own can mask too.
    ASSERT_EQ(inner->Redactions()[0].size(), 3u);
}

TEST_F(ConfiguredChannel, RedactedRangeOutsideTheBlockIsRefusedBeforeAnythingIsWrittenOrLogged) {
    const Bytes frame{0x01, 0x02, 0x03, 0x04, 0x05};
    // The range {4, 2} ends at 6 in a block of five, and {6, 0} is empty but starts past the end.
    // In the last one, offset plus length wraps round to 1, so a check that merely compares that
    // sum with the size would let it through.
    for (const RedactedRange range :
         {RedactedRange{4, 2}, RedactedRange{6, 0}, RedactedRange{std::numeric_limits<std::size_t>::max(), 2}}) {
        EXPECT_THROW(channel.Write(frame, std::vector<RedactedRange>{range}), ArgumentOutOfRangeException);
    }
    // The whole call is refused before any output, so a bad range can neither leave half a frame
    // on the wire nor put unmasked bytes in the log.
    EXPECT_TRUE(inner->Writes().empty());
    EXPECT_TRUE(log->DebugLines().empty());
}

// Writing does not mark the device as heard from. That is why the second write, after a sender has
// been set, still calls for a wake-up although a frame has already gone out.
TEST_F(ConfiguredChannel, AFreshChannelWakesTheDeviceBeforeItsFirstWrite) {
    // The default sender does nothing and succeeds: the write goes ahead.
    WriteFrame();
    EXPECT_EQ(inner->Writes().size(), 1u);

    auto sender = std::make_shared<ScriptedSender>(std::vector<bool>{true});
    channel.SetWakeupSender(sender);
    WriteFrame();
    EXPECT_EQ(sender->calls, 1u);
    // The sender works on the inner channel: its burst reaches the wire but
    // not the block log, and it does not wake the device a second time.
    ASSERT_EQ(sender->channels.size(), 1u);
    EXPECT_EQ(sender->channels[0], inner.get());
    // Index 0 is the frame written with the default sender. The burst must come next and the frame
    // after it, since the device has to be awake before the frame arrives.
    EXPECT_EQ(inner->Writes()[1], (Bytes{0x00, 0x00, 0x95}));
    EXPECT_EQ(inner->Writes()[2], (Bytes{0x82, 0x02, 0x11, 0x95}));
    EXPECT_EQ(log->DebugLines(), (std::vector<std::string>{"Writing 82 02 11 95", "Writing 82 02 11 95"}));
}

// The comparison is strict: a silence equal to the delay does not wake, one millisecond more does.
// With a delay of 0, a write in the same millisecond as the last read goes out without a wake-up.
TEST_F(ConfiguredChannel, WakesOnlyWhenTheDeviceWasSilentLongerThanTheDelay) {
    struct Case {
        int32_t delay;
        int64_t silence;
        bool wakes;
    };
    for (const Case c : {Case{1000, 999, false}, Case{1000, 1000, false}, Case{1000, 1001, true}, Case{0, 0, false},
                         Case{0, 1, true}}) {
        SCOPED_TRACE(::testing::Message() << "delay " << c.delay << " silence " << c.silence);
        auto fake = std::make_shared<FakeChannel>();
        // A null log is accepted, and the channel then works without a block log.
        ConfiguredRawIRSerialCommunications ir(fake, nullptr, clock);
        auto sender = std::make_shared<ScriptedSender>(std::vector<bool>{true});
        // Set before the reads, because setting a sender forgets the last good read and would
        // change what the silence is measured from.
        ir.SetWakeupSender(sender);
        ir.SetWakeupDelay(c.delay);
        // The first byte starts the watch, the second sets the last good read.
        fake->QueueRead({0x06, 0x06});
        ir.ReadByte();
        // This gap shows that silence runs from the latest read and not the first. Measured from
        // the first, the case of 999 would come to 1249 and wake the device wrongly.
        clock.Advance(250);
        ir.ReadByte();
        clock.Advance(c.silence);
        ir.Write(Bytes{0x01});
        EXPECT_EQ(sender->calls, c.wakes ? 1u : 0u);
    }
}

// With nothing heard yet, each of the first three writes wakes the device, however short the time
// between them. The clock does not move in this test, so the delay of 1000 plays no part until
// something has been heard.
TEST_F(ConfiguredChannel, OnlyDeliveredDataCountsAsHearingFromTheDevice) {
    auto sender = std::make_shared<ScriptedSender>(std::vector<bool>{true});
    channel.SetWakeupSender(sender);
    channel.SetWakeupDelay(1000);

    // A write is not an answer; neither is a read that returned nothing.
    WriteFrame();
    WriteFrame();
    inner->SetEndOfStreamWhenEmpty(true);
    Bytes buffer(4);
    EXPECT_EQ(channel.Read(buffer, 0, 4), 0);
    WriteFrame();
    EXPECT_EQ(sender->calls, 3u);

    // An end-of-stream byte read does count.
    EXPECT_EQ(channel.ReadByte(), -1);
    WriteFrame();
    EXPECT_EQ(sender->calls, 3u);
}

// Once the last good read is forgotten, the silence is measured from the first one: 3100 when the
// write comes. That is within 5000 but over 2000. Had the last read been kept, the silence would
// be 100 and neither case would wake; had the first been forgotten too, both would.
TEST_F(ConfiguredChannel, ANewSenderForgetsTheLastGoodReadButNotTheFirst) {
    struct Case {
        int32_t delay;
        bool wakes;
    };
    // Heard first at 0 and last at 3000; the new sender is set at 3100.
    for (const Case c : {Case{5000, false}, Case{2000, true}}) {
        SCOPED_TRACE(c.delay);
        auto fake = std::make_shared<FakeChannel>();
        ConfiguredRawIRSerialCommunications ir(fake, nullptr, clock);
        ir.SetWakeupDelay(c.delay);
        fake->QueueRead({0x06, 0x06});
        ir.ReadByte();
        clock.Advance(3000);
        ir.ReadByte();
        clock.Advance(100);
        auto sender = std::make_shared<ScriptedSender>(std::vector<bool>{true});
        ir.SetWakeupSender(sender);
        ir.Write(Bytes{0x01});
        EXPECT_EQ(sender->calls, c.wakes ? 1u : 0u);
    }
}

// A single success is enough, and after two refusals the write fails with an error. In the third
// case the script would answer true on a third try, so the call count of 2 proves that no such try
// is made.
TEST_F(ConfiguredChannel, TriesTheWakeUpTwiceBeforeGivingUp) {
    struct Case {
        std::vector<bool> answers;
        std::size_t calls;
        bool written;
    };
    for (const Case& c : {Case{{true}, 1, true}, Case{{false, true}, 2, true}, Case{{false, false, true}, 2, false}}) {
        auto fake = std::make_shared<FakeChannel>();
        ConfiguredRawIRSerialCommunications ir(fake, nullptr, clock);
        auto sender = std::make_shared<ScriptedSender>(c.answers);
        ir.SetWakeupSender(sender);
        if (c.written) {
            ir.Write(Bytes{0x82});
        } else {
            try {
                ir.Write(Bytes{0x82});
                ADD_FAILURE() << "no error";
            } catch (const Exception& e) {
                // The text is part of what is checked, and the error must not be a
                // TimeoutException, so that callers can tell a device that would not wake from a
                // reply that did not come.
                EXPECT_EQ(std::string(e.what()), "Unable to wake up device");
                EXPECT_EQ(dynamic_cast<const TimeoutException*>(&e), nullptr);
            }
        }
        EXPECT_EQ(sender->calls, c.calls);
        // Only the bursts and, when awake, the frame itself.
        EXPECT_EQ(fake->Writes().size(), c.calls + (c.written ? 1 : 0));
        // The last write is the frame exactly when the wake-up succeeded. There is always a last
        // write, since every case sends at least one burst.
        EXPECT_EQ(fake->Writes().back() == Bytes{0x82}, c.written);
    }
}

// A sender's own exception comes out unchanged: it is neither replaced by the wake-up error nor
// followed by the frame.
TEST_F(ConfiguredChannel, AnErrorOfTheSenderPropagatesAndNothingIsWritten) {
    channel.SetWakeupSender(std::make_shared<ThrowingSender>());
    EXPECT_THROW(WriteFrame(), TimeoutException);
    EXPECT_TRUE(inner->Writes().empty());
    // A null sender is refused when it is set, not at the next write.
    EXPECT_THROW(channel.SetWakeupSender(nullptr), ArgumentNullException);
}

// The channel ends its inner channel's use even when the caller only lets go of it. Disposing
// first and destroying afterwards must still dispose the inner one a single time.
TEST(ConfiguredChannelLifetime, DestroyingTheChannelDisposesTheInnerOneOnce) {
    ManualClock clock;
    auto inner = std::make_shared<FakeChannel>();
    std::make_unique<ConfiguredRawIRSerialCommunications>(inner, nullptr, clock).reset();
    EXPECT_EQ(inner->DisposeCount(), 1);

    auto other = std::make_shared<FakeChannel>();
    auto channel = std::make_unique<ConfiguredRawIRSerialCommunications>(other, nullptr, clock);
    channel->Dispose();
    channel.reset();
    EXPECT_EQ(other->DisposeCount(), 1);
}

TEST_F(ConfiguredChannel, SharesTheInnerChannelsIdentityEventsAndDisposal) {
    EXPECT_EQ(channel.Address(), "COM7");
    // Both channels hand out the same lock object, so an exchange that locks the outer channel
    // also keeps out users of the inner one.
    EXPECT_EQ(&channel.Locker(), &inner->Locker());

    std::vector<Bytes> received;
    IRawCommunications* sender = nullptr;
    const auto token = channel.AddDataReceived([&](IRawCommunications& from, const auto& e) {
        sender = &from;
        received.push_back(e.Value);
    });
    // Unsolicited data passes straight through: handlers see the inner channel as the sender, and
    // the block log, which covers reads and writes, gets no line.
    inner->Deliver(Bytes{0x7E, 0x01});
    EXPECT_EQ(received, (std::vector<Bytes>{{0x7E, 0x01}}));
    EXPECT_EQ(sender, inner.get());
    EXPECT_TRUE(log->DebugLines().empty());
    // The token from the outer channel is enough to detach the handler, and later data no longer
    // reaches it.
    channel.RemoveDataReceived(token);
    inner->Deliver(Bytes{0x02});
    EXPECT_EQ(received.size(), 1u);

    channel.Dispose();
    channel.Dispose();
    EXPECT_EQ(inner->DisposeCount(), 1);
}

// Raw serial channel over a recording port.

class RawSerialChannel : public ::testing::Test {
protected:
    ManualClock clock;
    std::shared_ptr<FakeSerialPort> port = std::make_shared<FakeSerialPort>("COM3", clock);
};

// `retries` is the total number of attempts, not the number after the first. Four failures with
// five attempts still open the port; five failures use them all up and surface an error. With zero
// attempts the object is built, no open is tried and no error is raised.
TEST_F(RawSerialChannel, OpensWithUpToTheGivenAttemptsHalfASecondApart) {
    struct Case {
        int failures;
        int retries;
        std::size_t opens;
        bool opened;
    };
    for (const Case c :
         {Case{0, 5, 1, true}, Case{1, 5, 2, true}, Case{4, 5, 5, true}, Case{5, 5, 5, false}, Case{0, 0, 0, false}}) {
        SCOPED_TRACE(::testing::Message() << c.failures << " failures, " << c.retries << " retries");
        ManualClock clk;
        auto p = std::make_shared<FakeSerialPort>("COM3", clk);
        // Each failure carries its number, so the test can tell which attempt's error came out:
        // after five failures it must be "attempt 5", the last one.
        for (int i = 1; i <= c.failures; ++i)
            p->OpenFailures.push_back(std::make_exception_ptr(IOException("attempt " + std::to_string(i))));
        // Construction should succeed if the port opens or if nothing fails at all, which includes
        // the case of zero attempts.
        if (c.opened || c.failures == 0) {
            RawSerialPortCommunications raw(p, false, c.retries, clk);
            EXPECT_EQ(raw.Address(), "COM3");
            // Checked while the channel is alive, because its destruction closes the port; the
            // check further down expects it closed in every case.
            EXPECT_EQ(p->IsOpen(), c.opened);
        } else {
            try {
                RawSerialPortCommunications raw(p, false, c.retries, clk);
                ADD_FAILURE() << "opened";
            } catch (const IOException& e) {
                EXPECT_EQ(std::string(e.what()), "attempt " + std::to_string(c.failures));
            }
        }
        std::size_t opens = 0;
        for (const auto& name : p->CallNames()) opens += name == "Open";
        EXPECT_EQ(opens, c.opens);
        EXPECT_FALSE(p->IsOpen());
        // There is a pause between attempts but none after the last: five opens give four pauses
        // of 500. The test for zero is needed because 0 minus 1 would wrap round to a huge
        // unsigned count.
        EXPECT_EQ(clk.Sleeps(), std::vector<int64_t>(c.opens > 0 ? c.opens - 1 : 0, 500));
    }
    EXPECT_THROW(RawSerialPortCommunications(nullptr), ArgumentNullException);
}

// With the flag set, stale input and output are thrown away before the bytes go out, so an old
// reply cannot be taken for the answer to the new request. Without it, the port sees only the
// write.
TEST_F(RawSerialChannel, ClearOnWriteDiscardsBothBuffersFirst) {
    RawSerialPortCommunications clearing(port, true, 1, clock);
    clearing.Write(Bytes{0x01, 0x02});
    auto plain = std::make_shared<FakeSerialPort>("COM4", clock);
    RawSerialPortCommunications keeping(plain, false, 1, clock);
    keeping.Write(Bytes{0x03});

    EXPECT_EQ(port->CallNames(), (std::vector<std::string>{"Open", "DiscardInBuffer", "DiscardOutBuffer", "Write"}));
    EXPECT_EQ(port->Written(), (Bytes{0x01, 0x02}));
    EXPECT_EQ(plain->CallNames(), (std::vector<std::string>{"Open", "Write"}));
}

// However many handlers are attached, the port has a single subscription: it is made with the
// first handler and dropped with the last. Each handler gets the whole pending input as one block.
TEST_F(RawSerialChannel, DrainsUnsolicitedBytesToHandlersOnlyWhileAnyIsAttached) {
    RawSerialPortCommunications raw(port, false, 1, clock);
    EXPECT_FALSE(port->HasDataReceivedHandler());

    std::vector<Bytes> first, second;
    IRawCommunications* sender = nullptr;
    const auto a = raw.AddDataReceived([&](IRawCommunications& from, const auto& e) {
        sender = &from;
        first.push_back(e.Value);
    });
    const auto b = raw.AddDataReceived([&](IRawCommunications&, const auto& e) { second.push_back(e.Value); });
    port->QueueInput({0x10, 0x20, 0x30});
    port->RaiseDataReceived();
    EXPECT_EQ(first, (std::vector<Bytes>{{0x10, 0x20, 0x30}}));
    EXPECT_EQ(second, first);
    EXPECT_EQ(sender, &raw);

    // A time-out while draining drops the notification; other errors surface.
    port->DrainFailure = std::make_exception_ptr(TimeoutException());
    EXPECT_NO_THROW(port->RaiseDataReceived());
    port->DrainFailure = std::make_exception_ptr(IOException("gone"));
    // Neither failed drain may deliver anything, so the first handler still has the one block from
    // before.
    EXPECT_THROW(port->RaiseDataReceived(), IOException);
    port->DrainFailure = nullptr;
    EXPECT_EQ(first.size(), 1u);

    raw.RemoveDataReceived(a);
    // One handler is left after the first removal, so the port's subscription must survive it.
    EXPECT_TRUE(port->HasDataReceivedHandler());
    raw.RemoveDataReceived(b);
    EXPECT_FALSE(port->HasDataReceivedHandler());
    auto names = port->CallNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Subscribe"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Unsubscribe"), 1);
}

// True once pred holds; the real-time bound only ends a broken test.
bool Eventually(const std::function<bool()>& pred) {
    // Measured on the real clock, because the condition may depend on another thread and the
    // manual clock may be the very thing being watched. The condition is tested before the
    // deadline, so a late success still counts.
    const auto deadline = std::chrono::steady_clock::now() + Testing::PeerDeadline;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// Unsolicited input and a running exchange compete for the same bytes. The drain has to take the
// channel's lock first; otherwise it could carry off part of the reply that the exchange is about
// to read.
TEST_F(RawSerialChannel, DrainWaitsForTheExchangeThatHoldsTheLock) {
    RawSerialPortCommunications raw(port, false, 1, clock);
    std::vector<Bytes> delivered;
    raw.AddDataReceived([&](IRawCommunications&, const auto& e) { delivered.push_back(e.Value); });
    port->QueueInput({0x28, 0x03});
    std::thread eventThread;
    {
        // The inner scope releases the lock before the join below. Joining while still holding it
        // would hang, as the drain would be waiting for this thread.
        std::lock_guard<Varnok::Locker> exchange(raw.Locker());
        // Taken before the thread starts, so that any movement of the clock afterwards comes from
        // the waiting drain.
        const auto before = clock.NowMilliseconds();
        eventThread = std::thread([&] { port->RaiseDataReceived(); });
        // The drain waits on the clock, so time passing shows it waiting.
        EXPECT_TRUE(Eventually([&] { return clock.NowMilliseconds() > before; }));
        // The exchange reads its reply; the drain must not have taken it.
        EXPECT_EQ(raw.ReadByte(), 0x28);
        EXPECT_EQ(raw.ReadByte(), 0x03);
    }
    eventThread.join();
    // Once it gets the lock, the drain finds the input already taken and still notifies its
    // handler, with an empty block. Handlers must therefore cope with empty data. `delivered` is
    // read only after the join, so the two threads do not touch it at once.
    EXPECT_EQ(delivered, (std::vector<Bytes>{Bytes{}}));
    // The drain's wait moves the clock but must not appear as a sleep; only waits of the kind used
    // between opening attempts are recorded there.
    EXPECT_TRUE(clock.Sleeps().empty());
}

// The lock is held by the very thread that disposes the channel, so the drain cannot be let out by
// the lock becoming free. It has to notice the disposal while waiting and leave without calling
// its handler.
TEST_F(RawSerialChannel, DisposalByTheExchangeThatHoldsTheLockEndsAWaitingDrain) {
    RawSerialPortCommunications raw(port, false, 1, clock);
    // Atomic because the handler would run on the event thread while this thread is also at work.
    std::atomic<int> deliveries{0};
    raw.AddDataReceived([&](IRawCommunications&, const auto&) { ++deliveries; });
    port->QueueInput({0x7E});
    std::atomic<bool> drained{false};
    std::thread eventThread;
    {
        std::lock_guard<Varnok::Locker> exchange(raw.Locker());
        const auto before = clock.NowMilliseconds();
        eventThread = std::thread([&] {
            port->RaiseDataReceived();
            drained = true;
        });
        EXPECT_TRUE(Eventually([&] { return clock.NowMilliseconds() > before; }));
        raw.Dispose();
        // Waited for inside the lock's scope on purpose: a drain that ended only after the lock
        // was released would not prove that the disposal ended it.
        if (!Eventually([&] { return drained.load(); })) {
            // A thread that is still joinable when its object is destroyed terminates the whole
            // program, and joining a stuck one would hang. Detaching lets the test report its
            // failure instead.
            eventThread.detach();
            FAIL() << "the drain outlived the disposal";
        }
    }
    eventThread.join();
    EXPECT_EQ(deliveries, 0);
}

// The port is unsubscribed before it is closed, so no event can arrive for a channel that is going
// away. Disposing twice and then destroying must leave one of each call.
TEST_F(RawSerialChannel, DisposalUnsubscribesAndClosesThePortOnce) {
    auto raw = std::make_unique<RawSerialPortCommunications>(port, false, 1, clock);
    int deliveries = 0;
    raw->AddDataReceived([&](IRawCommunications&, const auto&) { ++deliveries; });
    raw->Dispose();
    raw->Dispose();
    port->QueueInput({0x01});
    port->RaiseDataReceived();
    EXPECT_EQ(deliveries, 0);
    // A read after disposal fails with its own error type, not with whatever a closed port would
    // report.
    EXPECT_THROW(raw->ReadByte(), ObjectDisposedException);
    // Destroyed before the calls are compared, so that a second close made by the destructor would
    // show in the list.
    raw.reset();
    EXPECT_EQ(port->CallNames(), (std::vector<std::string>{"Open", "Subscribe", "Unsubscribe", "Close"}));
}

// Opening the configured channel on a recording port.

TEST(ConfiguredChannelOpening, PulsesRtsThenDtrWithAPauseAfterEachStep) {
    // Starting at 0 lets the recorded times be compared as absolute values.
    ManualClock clock{0};
    auto port = std::make_shared<FakeSerialPort>("COM3", clock);
    ConfiguredRawIRSerialCommunications channel(port, false, nullptr, clock);

    const auto calls = port->Calls();
    const std::vector<std::pair<std::string, int64_t>> expected{
        {"Open", 0}, {"RTS on", 0}, {"DTR on", 0}, {"RTS on", 100}, {"DTR off", 100}, {"RTS on", 200}, {"DTR on", 200}};
    // Stops the test on a mismatch, because the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(calls.size(), expected.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].What, expected[i].first);
        EXPECT_EQ(calls[i].At, expected[i].second);
    }
    // The last step is also followed by a pause, so the constructor returns at 300, not at 200.
    EXPECT_EQ(clock.NowMilliseconds(), 300);
}

// The settings link, and which port would not open and why, in the error and in the log.
void ExpectInvalidSerialPort(const ForwardErrorException& e, const std::string& port, const std::string& reason,
                             const RecordingLog& log) {
    EXPECT_EQ(e.Error.Code, "DI-140");
    EXPECT_EQ(e.Error.Message, "Serial port invalid or already in use.");
    EXPECT_EQ(e.Error.Severity, "Error");
    // On failure this leaves the helper at once, so the optional below is not dereferenced while
    // empty.
    ASSERT_TRUE(e.Error.Data.has_value());
    EXPECT_EQ(*e.Error.Data,
              (std::map<std::string, std::string>{{"link", "Settings"}, {"port", port}, {"reason", reason}}));
    const auto entries = log.Entries();
    ASSERT_FALSE(entries.empty());
    // Only the newest entry is compared, so earlier log lines do not matter.
    EXPECT_EQ(entries.back().Text, "The port " + port + " could not be opened: " + reason);
}

TEST(ConfiguredChannelOpening, OnlyAnInputOutputErrorOfTheLastAttemptBecomesInvalidSerialPort) {
    ManualClock clock;
    {
        auto port = std::make_shared<FakeSerialPort>("COM9", clock);
        // The first four failures carry no text of their own. The reason in the coded error can
        // therefore only come from the fifth and last attempt.
        for (int i = 0; i < 4; ++i) port->OpenFailures.push_back(std::make_exception_ptr(IOException()));
        port->OpenFailures.push_back(std::make_exception_ptr(IOException("The port 'COM9' is in use.")));
        auto log = std::make_shared<RecordingLog>();
        try {
            ConfiguredRawIRSerialCommunications channel(port, false, log, clock);
            ADD_FAILURE() << "opened";
        } catch (const ForwardErrorException& e) {
            ExpectInvalidSerialPort(e, "COM9", "The port 'COM9' is in use.", *log);
        }
        // The port is closed even though it never opened, so a failed construction does not leave
        // it behind in a half-open state.
        EXPECT_EQ(port->CallNames().back(), "Close");
    }
    {
        // Access denied on the last attempt is reported as itself.
        auto port = std::make_shared<FakeSerialPort>("COM9", clock);
        // The same four input and output errors come first as in the block above. Only the type of
        // the last error differs, so it alone decides whether the coded error is raised.
        for (int i = 0; i < 4; ++i) port->OpenFailures.push_back(std::make_exception_ptr(IOException()));
        port->OpenFailures.push_back(std::make_exception_ptr(Exception("Access to the port 'COM9' is denied.")));
        try {
            ConfiguredRawIRSerialCommunications channel(port, false, nullptr, clock);
            ADD_FAILURE() << "opened";
        } catch (const ForwardErrorException&) {
            ADD_FAILURE() << "mapped to a coded error";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), "Access to the port 'COM9' is denied.");
        }
    }
}

// These go through the constructor that takes a port name, with the real port code behind it. One
// path is missing and the other exists but is no terminal; both count as input and output errors,
// so they are retried and then reported in coded form.
TEST(ConfiguredChannelOpening, APortThatCannotBeOpenedGivesInvalidSerialPortAfterFiveAttempts) {
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"/dev/ostrel-no-such-port", "The port '/dev/ostrel-no-such-port' does not exist."},
        {"/dev/null", "'/dev/null' is not a serial port."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        auto log = std::make_shared<RecordingLog>();
        try {
            ConfiguredRawIRSerialCommunications channel(c.name, 9600, Parity::None, 8, StopBits::One, false, log,
                                                        clock);
            ADD_FAILURE() << "opened";
        } catch (const ForwardErrorException& e) {
            ExpectInvalidSerialPort(e, c.name, c.reason, *log);
        }
        // Five attempts with four pauses between them, 2000 in all on the manual clock.
        EXPECT_EQ(clock.Sleeps(), (std::vector<int64_t>{500, 500, 500, 500}));
    }
}

// Settings are checked before the port is touched. The named port does not exist, so had opening
// been tried first, the error would have been the coded one and the clock would show pauses.
TEST(ConfiguredChannelOpening, BadPortSettingsAreArgumentErrorsNotCodedErrors) {
    ManualClock clock;
    EXPECT_THROW(ConfiguredRawIRSerialCommunications(CommConfiguration(), clock), ArgumentException);
    CommConfiguration config("/dev/ostrel-no-such-port");
    config.DataBits = 9;
    EXPECT_THROW(ConfiguredRawIRSerialCommunications(config, clock), ArgumentOutOfRangeException);
    // Each setting is put right before the next is broken, so that only one can cause the error. A
    // cast is needed for the parity, as 7 is not one of its named values.
    config.DataBits = 8;
    config.Parity = static_cast<Parity>(7);
    EXPECT_THROW(ConfiguredRawIRSerialCommunications(config, clock), ArgumentOutOfRangeException);
    config.Parity = Parity::None;
    config.BaudRate = 0;
    EXPECT_THROW(ConfiguredRawIRSerialCommunications(config, clock), ArgumentOutOfRangeException);
    EXPECT_TRUE(clock.Sleeps().empty());
}

// A setting the driver cannot provide is the caller's mistake and will not go away by waiting. It
// must therefore name the setting and surface without a single pause, unlike a port that is in
// use.
TEST(ConfiguredChannelOpening, ASettingThePortCannotTakeIsRefusedAtOnceByName) {
    // A port that exists, so that only the setting can be at fault.
    Pty pty;
    struct Case {
        int32_t baudRate;
        StopBits stopBits;
        const char* setting;
        const char* message;
    };
    for (const Case c :
         {Case{12345, StopBits::One, "BaudRate", "The baud rate 12345 is not supported."},
          Case{9600, StopBits::OnePointFive, "StopBits", "One and a half stop bits are not supported."}}) {
        SCOPED_TRACE(c.setting);
        ManualClock clock;
        try {
            ConfiguredRawIRSerialCommunications channel(pty.SlaveName(), c.baudRate, Parity::None, 8, c.stopBits, false,
                                                        nullptr, clock);
            ADD_FAILURE() << "opened";
        } catch (const ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), c.setting);
            EXPECT_EQ(e.Message(), c.message);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "reported as " << e.what();
        }
        EXPECT_TRUE(clock.Sleeps().empty());
    }
    // The speeds the driver has stay open to use.
    for (const int32_t baud : {300, 9600, 115200, 921600}) {
        ManualClock clock;
        // Two stop bits are used throughout, which also shows that this setting is accepted where
        // one and a half is not.
        EXPECT_NO_THROW(ConfiguredRawIRSerialCommunications(pty.SlaveName(), baud, Parity::None, 8, StopBits::Two,
                                                            false, nullptr, clock))
            << baud;
    }
}

// Only one failure is queued, so a second attempt would succeed and no error would come out. The
// single open and the empty list of pauses confirm that there was none.
TEST(ConfiguredChannelOpening, AnArgumentErrorFromOpeningIsNotRetried) {
    ManualClock clock;
    auto port = std::make_shared<FakeSerialPort>("COM3", clock);
    port->OpenFailures.push_back(std::make_exception_ptr(ArgumentOutOfRangeException("BaudRate")));
    EXPECT_THROW(ConfiguredRawIRSerialCommunications(port, false, nullptr, clock), ArgumentOutOfRangeException);
    const auto names = port->CallNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Open"), 1);
    EXPECT_TRUE(clock.Sleeps().empty());
}

// Port settings.

TEST(PortSettings, DefaultsAndTheirOwnGroupOfSettings) {
    SettingsModel settings;
    settings.comport = "COM3";
    settings.comParity = "2";
    settings.comDataBits = " 7 ";
    settings.comStopBits = "+2";
    settings.zelRfComport = "COM5";
    settings.zelRfComBaud = "57600";
    settings.vorRfComport = "COM6";
    // The number is the value of the enumeration, not a count of bits: 3 means one and a half stop
    // bits and 2 means two.
    settings.vorRfComStopBits = "3";

    const CommConfiguration ir(settings);
    EXPECT_EQ(ir.PortName, "COM3");
    EXPECT_EQ(ir.BaudRate, 9600);
    EXPECT_EQ(ir.Parity, Parity::Even);
    EXPECT_EQ(ir.DataBits, 7);
    EXPECT_EQ(ir.StopBits, StopBits::Two);

    const ZelRfConfiguration zel(settings);
    EXPECT_EQ(zel.PortName, "COM5");
    EXPECT_EQ(zel.BaudRate, 57600);
    EXPECT_EQ(zel.Parity, Parity::None);
    EXPECT_EQ(zel.DataBits, 8);
    EXPECT_EQ(zel.StopBits, StopBits::One);

    const VorRfConfiguration vor(settings);
    EXPECT_EQ(vor.PortName, "COM6");
    EXPECT_EQ(vor.BaudRate, 115200);
    EXPECT_EQ(vor.StopBits, StopBits::OnePointFive);

    EXPECT_FALSE(CommConfiguration().PortName.has_value());
    EXPECT_EQ(CommConfiguration("COM1").BaudRate, 9600);
    EXPECT_EQ(ZelRfConfiguration().BaudRate, 115200);
    EXPECT_EQ(VorRfConfiguration("COM2").BaudRate, 115200);
    // A settings model without a port name gives an empty optional rather than an empty string,
    // the same as default construction.
    EXPECT_FALSE(CommConfiguration(SettingsModel()).PortName.has_value());
}

TEST(PortSettings, ASettingThatIsNotADecimalNumberFailsTheConstruction) {
    // Besides malformed text, the list holds the two values just outside the 32-bit range, which
    // must fail and not wrap. An empty text is an error as well; it does not fall back to the
    // default. "96OO" ends in two letters, not zeros.
    for (const char* text : {"", " ", "96OO", "0x10", "9.6", "1 2", "+-5", "++5", "2147483648", "-2147483649"}) {
        SCOPED_TRACE(text);
        SettingsModel settings;
        settings.comBaud = text;
        EXPECT_THROW(CommConfiguration{settings}, FormatException);
        settings.vorRfComDataBits = text;
        EXPECT_THROW(VorRfConfiguration{settings}, FormatException);
    }
    SettingsModel settings;
    // The lowest 32-bit value is still accepted here. Construction checks only that the text is a
    // number that fits; whether it makes sense as a speed is decided when the port is opened.
    settings.comBaud = "-2147483648";
    EXPECT_EQ(CommConfiguration(settings).BaudRate, std::numeric_limits<int32_t>::min());
}

// The check is called through the base type, yet each kind must raise its own code and message, so
// that the user is told which of the ports lacks a name.
TEST(PortSettings, CheckForCommPortNeedsANameWithMoreThanWhiteSpace) {
    struct Case {
        std::unique_ptr<CommConfiguration> config;
        const char* code;
        const char* message;
    };
    std::vector<Case> kinds;
    // Added one at a time because a unique_ptr cannot be copied out of an initializer list.
    kinds.push_back({std::make_unique<CommConfiguration>(), "DI-113", "The IR COM Port has not been configured"});
    kinds.push_back({std::make_unique<ZelRfConfiguration>(), "DI-141", "The Zel RF COM Port has not been configured"});
    kinds.push_back({std::make_unique<VorRfConfiguration>(), "DI-146", "The Vor RF COM Port has not been configured"});
    for (auto& kind : kinds) {
        // No name, an empty one and names of blanks, tabs or line ends all count as not
        // configured.
        for (const std::optional<std::string>& name :
             {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("   "),
              std::optional<std::string>("\t\r\n")}) {
            kind.config->PortName = name;
            try {
                kind.config->CheckForCommPort();
                ADD_FAILURE() << kind.code << " not raised";
            } catch (const ForwardErrorException& e) {
                EXPECT_EQ(e.Error.Code, kind.code);
                EXPECT_EQ(e.Error.Message, kind.message);
            }
        }
        // White space around a real name does not make it missing, so the check passes.
        kind.config->PortName = " COM4 ";
        EXPECT_NO_THROW(kind.config->CheckForCommPort());
    }
}

}  // namespace

// Two limits meet here. A bound shorter than the port's read time-out ends quietly, with -1 for a
// byte or 0 for a block. A bound that reaches the time-out raises TimeoutException, as an ordinary
// read would.
TEST(SerialPortReads, ABoundedReadWaitsItsBoundAndTheReadTimeOutBindsLongerOnes) {
    Pty pty;
    ManualClock clock;
    ConfiguredRawIRSerialCommunications channel(pty.SlaveName(), 9600, Parity::None, 8, StopBits::One, false, nullptr,
                                                clock);
    // Returns the clock time a read took. The manual clock makes this exact, so the tests can ask
    // for equality with the bound and not just for a range.
    const auto waited = [&](const std::function<void()>& read) {
        const auto before = clock.Now();
        read();
        return (clock.Now() - before).count();
    };
    std::vector<uint8_t> buffer(4);
    EXPECT_EQ(waited([&] { EXPECT_EQ(channel.ReadByteWithin(std::chrono::milliseconds(100)), -1); }), 100);
    EXPECT_EQ(waited([&] { EXPECT_EQ(channel.ReadWithin(buffer, 0, 4, std::chrono::milliseconds(300)), 0); }), 300);
    // Taken from the channel's own constant, so the test stays at the boundary if the time-out is
    // changed.
    const auto timeout = std::chrono::milliseconds(ConfiguredRawIRSerialCommunications::ReadTimeoutMilliseconds);
    EXPECT_THROW(channel.ReadByteWithin(timeout), TimeoutException);
    EXPECT_THROW(channel.ReadWithin(buffer, 0, 4, timeout), TimeoutException);

    // What comes within the bound is read.
    clock.SetRealGrace(10'000);
    pty.Write({0x11, 0x22, 0x33});
    EXPECT_EQ(channel.ReadByteWithin(std::chrono::milliseconds(100)), 0x11);
    std::size_t read = 0;
    // A block read may return fewer bytes than asked for, or none within its bound, so the loop
    // goes on until both remaining bytes are in. Each pass writes behind what is already there and
    // asks only for the room left.
    while (read < 2)
        read += static_cast<std::size_t>(channel.ReadWithin(buffer, read, 4 - read, std::chrono::milliseconds(100)));
    EXPECT_EQ(buffer[0], 0x22);
    EXPECT_EQ(buffer[1], 0x33);
}
