// The configured serial channel on the slave side of a real pseudo-terminal,
// with a test device answering on the master side.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>

#include "core/Exceptions.hpp"
#include "core/io/FileDescriptor.hpp"
#include "errors/ForwardErrorException.hpp"
#include "sim/core/Pty.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/PeerDeadline.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/RawSerialPortCommunications.hpp"
#include "transport/serial/SerialPort.hpp"

namespace {

using namespace Varnok;
using Varnok::Communication::IRawCommunications;
using Varnok::Communication::Serial::Parity;
using Varnok::Communication::Serial::SerialPort;
using Varnok::Communication::Serial::StopBits;
using Varnok::Ostrel::Communication::ConfiguredRawIRSerialCommunications;
using Varnok::Ostrel::Communication::RawSerialPortCommunications;
using Varnok::Ostrel::Domain::Communication::ForwardErrorException;
using Varnok::Testing::ManualClock;
using Varnok::Testing::Pty;
using Varnok::Testing::RecordingLog;
using Bytes = std::vector<uint8_t>;

// The device thread tells a wake-up from a request by the first byte alone: 0x55 is a wake-up,
// while the request sent below starts with 0x82.
constexpr uint8_t kWake = 0x55;
constexpr uint8_t kAwake = 0x06;
// The master's reads wait for the host's bytes this long.
constexpr int PeerMilliseconds = static_cast<int>(Testing::PeerDeadline.count());

// Wakes the test device: one byte out, the acknowledgement back.
class AckWakeupSender final : public Communication::IWakeupSender {
public:
    // Any byte other than the acknowledgement counts as not awake, and an exception from the read
    // passes through to the caller.
    bool Wakeup(IRawCommunications& communications) override {
        communications.Write(Bytes{kWake});
        return communications.ReadByte() == kAwake;
    }
};

// Members are destroyed in reverse order, so the channel, declared last, goes while the
// pseudo-terminal, the clock and the log still exist.
class PtyChannel : public ::testing::Test {
protected:
    void SetUp() override {
        // Reads may wait for the device thread; every pause is on the clock.
        clock.SetRealGrace(Testing::PeerDeadline);
        channel = std::make_unique<ConfiguredRawIRSerialCommunications>(pty.SlaveName(), 9600, Parity::None, 8,
                                                                        StopBits::One, false, log, clock);
    }

    Pty pty;
    ManualClock clock;
    std::shared_ptr<RecordingLog> log = std::make_shared<RecordingLog>();
    std::unique_ptr<ConfiguredRawIRSerialCommunications> channel;
};

// A short reply whose body holds the bytes a cooked terminal would alter.
Bytes Reply() {
    // The second byte counts what follows it: the eight bytes listed after it and the checksum
    // make 9, so the whole reply is 11 bytes long. 0x0D and 0x0A are subject to newline mapping,
    // 0x11 and 0x13 to software flow control, 0x03 and 0x7F to the interrupt and erase keys.
    Bytes reply{0x28, 0x09, 0x11, 0x0D, 0x0A, 0x03, 0x11, 0x13, 0x7F, 0xFF};
    // The checksum is the low byte of the sum of the bytes before it: they add up to 0x1FE, so
    // 0xFE is appended.
    reply.push_back(static_cast<uint8_t>(std::accumulate(reply.begin(), reply.end(), 0u)));
    return reply;
}

TEST_F(PtyChannel, ExchangesFramesWakingTheDeviceOnlyAfterItsDelay) {
    EXPECT_EQ(clock.Sleeps(), (std::vector<int64_t>{100, 100, 100}));
    // The three pauses come from opening the port. They are cleared so that the check after the
    // exchanges sees the pauses of the exchanges alone.
    clock.ClearSleeps();
    channel->SetWakeupSender(std::make_shared<AckWakeupSender>());
    channel->SetWakeupDelay(1000);

    const Bytes request{0x82, 0x02, 0x11, 0x95};
    const Bytes reply = Reply();
    std::vector<Bytes> heard;
    std::jthread device([&] {
        // Five messages are due: three requests and two wake-ups. An empty read means the wait ran
        // out, and returning then lets the join finish instead of blocking the test.
        while (heard.size() < 5) {
            Bytes got = pty.Read(1, PeerMilliseconds);
            if (got.empty()) return;
            if (got[0] == kWake) {
                heard.push_back(got);
                pty.Write({kAwake});
                continue;
            }
            const Bytes rest = pty.Read(request.size() - 1, PeerMilliseconds);
            got.insert(got.end(), rest.begin(), rest.end());
            heard.push_back(got);
            pty.Write(reply);
        }
    });

    const auto exchange = [&] {
        // One hold of the lock covers the request and its reply, so nothing else that takes the
        // lock can read or write in between.
        std::lock_guard<Varnok::Locker> lock(channel->Locker());
        channel->Write(request);
        // Elements of a braced list are evaluated from left to right, so the first read yields
        // 0x28 and the second the length. As function arguments the two reads could swap.
        Bytes answer{static_cast<uint8_t>(channel->ReadByte()), static_cast<uint8_t>(channel->ReadByte())};
        answer.resize(2 + answer[1]);
        // A read may return fewer bytes than asked for, so the loop moves on by what came. A
        // silent device ends it too, because the read then throws a time-out.
        for (std::size_t at = 2; at < answer.size();)
            at += static_cast<std::size_t>(channel->Read(answer, at, answer.size() - at));
        return answer;
    };
    EXPECT_EQ(exchange(), reply);
    // Silence of exactly the 1000 ms delay needs no wake-up, while 1001 ms does. Hence one wake
    // byte before the first request and one before the third.
    clock.Advance(1000);
    EXPECT_EQ(exchange(), reply);
    clock.Advance(1001);
    EXPECT_EQ(exchange(), reply);
    // The join makes the thread's last writes to heard visible here; reading it earlier would race
    // with the thread.
    device.join();

    EXPECT_EQ(heard, (std::vector<Bytes>{{kWake}, request, request, {kWake}, request}));
    EXPECT_TRUE(clock.Sleeps().empty());

    // Per exchange: the request, the two single bytes, then the rest in as
    // many blocks as it arrived in. The wake-up traffic is not logged.
    std::string payloadText;
    // Bytes 2 to 10 are written as hex with dashes, 11-0D-0A-03-11-13-7F-FF-FE. Joining the logged
    // blocks with dashes gives the same text wherever the reply was split.
    for (std::size_t i = 2; i < reply.size(); ++i) {
        static const char* const hex = "0123456789ABCDEF";
        payloadText += std::string(payloadText.empty() ? "" : "-") + hex[reply[i] >> 4] + hex[reply[i] & 15];
    }
    const auto lines = log->DebugLines();
    std::size_t at = 0;
    for (int n = 0; n < 3; ++n) {
        ASSERT_LT(at + 3, lines.size());
        EXPECT_EQ(lines[at++], "Writing 82 02 11 95");
        EXPECT_EQ(lines[at++], "Reading 28");
        EXPECT_EQ(lines[at++], "Reading 09");
        std::string rest;
        while (at < lines.size() && lines[at].rfind("Writing", 0) != 0) {
            rest += (rest.empty() ? "" : "-") + lines[at++].substr(std::string("Reading ").size());
        }
        EXPECT_EQ(rest, payloadText);
    }
    EXPECT_EQ(at, lines.size());
}

TEST_F(PtyChannel, EveryByteValuePassesUnchangedBothWays) {
    Bytes all(256);
    std::iota(all.begin(), all.end(), 0);
    channel->Write(all);
    EXPECT_EQ(pty.Read(all.size(), PeerMilliseconds), all);

    pty.Write(all);
    Bytes got(all.size());
    for (std::size_t at = 0; at < got.size();) at += static_cast<std::size_t>(channel->Read(got, at, got.size() - at));
    EXPECT_EQ(got, all);
    // Nothing was echoed back.
    EXPECT_TRUE(pty.Read(1, 50).empty());
}

TEST_F(PtyChannel, AReadTimesOutAfterFifteenSecondsOnTheClock) {
    // With no real grace a silent read does not wait for the device: its fifteen seconds pass on
    // the manual clock and the test ends quickly.
    clock.SetRealGrace(0);
    const int64_t before = clock.NowMilliseconds();
    EXPECT_THROW(channel->ReadByte(), TimeoutException);
    EXPECT_EQ(clock.NowMilliseconds() - before, 15000);
    Bytes buffer(4);
    EXPECT_THROW(channel->Read(buffer, 0, 4), TimeoutException);
    EXPECT_EQ(clock.NowMilliseconds() - before, 30000);
}

TEST_F(PtyChannel, ADeviceThatHangsUpIsAnInputOutputErrorNotATimeOut) {
    pty.CloseMaster();
    EXPECT_THROW(channel->ReadByte(), IOException);
}

TEST_F(PtyChannel, UnsolicitedBytesReachDataReceivedOnThePortsThread) {
    std::mutex mutex;
    std::condition_variable arrived;
    Bytes received;
    std::string sender;
    std::thread::id thread;
    // The handler runs on another thread than the test, so what it sets is guarded by the mutex.
    // It appends, because the four bytes may come in more than one block.
    channel->AddDataReceived([&](IRawCommunications& from, const auto& e) {
        std::lock_guard<std::mutex> guard(mutex);
        received.insert(received.end(), e.Value.begin(), e.Value.end());
        sender = from.Address();
        thread = std::this_thread::get_id();
        arrived.notify_all();
    });
    pty.Write({0x7E, 0x10, 0x20, 0x30});
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate keeps the wait going until four bytes are in, and covers a notification
        // sent before the wait began.
        ASSERT_TRUE(arrived.wait_for(lock, Testing::PeerDeadline, [&] { return received.size() >= 4; }));
        EXPECT_EQ(received, (Bytes{0x7E, 0x10, 0x20, 0x30}));
        EXPECT_EQ(sender, pty.SlaveName());
        EXPECT_NE(thread, std::this_thread::get_id());
    }
    EXPECT_TRUE(log->DebugLines().empty());
    // The handler refers to this function's locals, while the channel belongs to the fixture and
    // would outlive them. Disposing it here ends that use before they go.
    channel->Dispose();
}

// Root passes TIOCEXCL, so the process itself refuses a second opener, by
// whichever name it reaches the terminal, until the holder closes it.
TEST_F(PtyChannel, ASecondOpenerInThisProcessIsRefusedUntilTheFirstCloses) {
    // The process id keeps two runs at the same time from sharing the link. A leftover link is
    // removed first because create_symlink fails on an existing path.
    const auto alias = std::filesystem::temp_directory_path() / ("ostrel-pty-alias-" + std::to_string(::getpid()));
    std::filesystem::remove(alias);
    std::filesystem::create_symlink(pty.SlaveName(), alias);
    for (const auto& name : std::vector<std::string>{pty.SlaveName(), alias.string()}) {
        SCOPED_TRACE(name);
        ManualClock otherClock;
        try {
            ConfiguredRawIRSerialCommunications second(name, 9600, Parity::None, 8, StopBits::One, false, nullptr,
                                                       otherClock);
            ADD_FAILURE() << "opened twice";
        } catch (const ForwardErrorException& e) {
            EXPECT_EQ(e.Error.Code, "DI-140");
            // Which port, and why, by the name it was asked by.
            ASSERT_TRUE(e.Error.Data.has_value());
            EXPECT_EQ(e.Error.Data->at("port"), name);
            EXPECT_EQ(e.Error.Data->at("reason"), "The port '" + name + "' is in use.");
        }
    }
    channel->Dispose();
    ManualClock otherClock;
    // Opening by the alias shows that the claim was given up for the terminal itself, though the
    // holder had used its other name.
    ConfiguredRawIRSerialCommunications again(alias.string(), 9600, Parity::None, 8, StopBits::One, false, nullptr,
                                              otherClock);
    again.Dispose();
    std::filesystem::remove(alias);
}

TEST_F(PtyChannel, HoldsThePortExclusively) {
    const IO::FileDescriptor other(::open(pty.SlaveName().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (other) {
        // A privileged user passes the exclusive lock; the mode is still set.
        int exclusive = 0;
        EXPECT_EQ(::ioctl(other.Get(), TIOCGEXCL, &exclusive), 0);
        EXPECT_EQ(exclusive, 1);
        return;
    }
    EXPECT_EQ(errno, EBUSY);
    ManualClock otherClock;
    try {
        ConfiguredRawIRSerialCommunications second(pty.SlaveName(), 9600, Parity::None, 8, StopBits::One, false,
                                                   nullptr, otherClock);
        ADD_FAILURE() << "opened twice";
    } catch (const ForwardErrorException& e) {
        EXPECT_EQ(e.Error.Code, "DI-140");
        ASSERT_TRUE(e.Error.Data.has_value());
        EXPECT_EQ(e.Error.Data->at("reason"), "The port '" + pty.SlaveName() + "' is in use.");
    }
    // The refusal came after four pauses of 500 ms, 2000 ms in all on the second opener's clock.
    EXPECT_EQ(otherClock.Sleeps(), (std::vector<int64_t>{500, 500, 500, 500}));
}

TEST(PtyPort, APseudoTerminalHasNoModemLinesAndThatIsNoError) {
    Pty pty;
    ManualClock clock;
    SerialPort port(pty.SlaveName(), 115200, Parity::Even, 7, StopBits::Two, clock);
    port.Open();
    EXPECT_NO_THROW(port.SetDtrEnable(true));
    EXPECT_NO_THROW(port.SetRtsEnable(true));
    EXPECT_TRUE(port.DtrEnable());
    EXPECT_FALSE(port.HasModemLines());
    EXPECT_THROW(port.Open(), InvalidOperationException);
    port.Close();
    EXPECT_THROW(port.ReadByte(), InvalidOperationException);
}

TEST(PtyPort, AHandlerStillUsingThePortDoesNotHangItsClosing) {
    // Held by the threads too, so that a hang leaves them nothing freed to use.
    struct State {
        ManualClock clock;
        Pty pty;
        std::shared_ptr<SerialPort> port;
        std::atomic<bool> first{true};
        std::promise<void> entered;
        std::promise<std::string> outcome;
        std::promise<void> closed;
    };
    auto state = std::make_shared<State>();
    state->port =
        std::make_shared<SerialPort>(state->pty.SlaveName(), 9600, Parity::None, 8, StopBits::One, state->clock);
    state->port->Open();
    // The handler holds the state, the state the port, and the port the handler, so none of them
    // is freed until the port is reset at the end. A raw pointer is enough for the port, since the
    // state keeps it alive.
    state->port->AddDataReceived([state, raw = state->port.get()] {
        // A further event may call the handler again. A second set_value on a promise would throw,
        // so later calls return at once.
        if (!state->first.exchange(false)) return;
        state->entered.set_value();
        // Once the port reports itself closed, the closing thread waits for this one.
        for (;;) {
            try {
                raw->BytesToRead();
            } catch (const InvalidOperationException&) {
                break;
            }
            std::this_thread::yield();
        }
        try {
            raw->Write(Bytes{0x06});
            state->outcome.set_value("written");
        } catch (const InvalidOperationException&) {
            state->outcome.set_value("closed");
        }
    });
    state->pty.Write({0x7E});
    ASSERT_EQ(state->entered.get_future().wait_for(Testing::PeerDeadline), std::future_status::ready);

    auto closed = state->closed.get_future();
    std::thread closer([state] {
        state->port->Close();
        state->closed.set_value();
    });
    // Close runs on its own thread so that a hang shows as an expired wait. Joining a hung thread
    // would block the test too, hence the detach.
    if (closed.wait_for(Testing::PeerDeadline) != std::future_status::ready) {
        closer.detach();
        FAIL() << "Close() hung while a data-received handler was using the port";
    }
    closer.join();
    EXPECT_EQ(state->outcome.get_future().get(), "closed");
    EXPECT_FALSE(state->port->IsOpen());
    state->port.reset();  // its handler holds the state
}

TEST(PtyPort, AHandlerMayDropTheLastReferenceToItsPort) {
    // The port is then destroyed on its own event thread, which cannot wait
    // for itself; what it still runs must not touch the port (the sanitizers
    // see to that), and it must let go of everything once it ends.
    struct Sentinel {
        std::promise<void> released;
        // Runs when the last shared pointer to the sentinel goes, which is when the port's
        // handler, and the copy it captured, has been destroyed.
        ~Sentinel() { released.set_value(); }
    };
    Pty pty;
    ManualClock clock;
    auto sentinel = std::make_shared<Sentinel>();
    auto released = sentinel->released.get_future();
    // A pointer to a pointer: the handler captures the outer one and clears the inner one, so the
    // test need not keep a reference to the port.
    auto holder = std::make_shared<std::shared_ptr<SerialPort>>(
        std::make_shared<SerialPort>(pty.SlaveName(), 9600, Parity::None, 8, StopBits::One, clock));
    (*holder)->Open();
    (*holder)->AddDataReceived([holder, sentinel] { holder->reset(); });
    std::weak_ptr<SerialPort> port = *holder;
    holder.reset();
    sentinel.reset();

    pty.Write({0x7E});
    ASSERT_EQ(released.wait_for(Testing::PeerDeadline), std::future_status::ready);
    EXPECT_TRUE(port.expired());
}

// The same over the channel: a later handler of the same block is not handed
// the channel that went away.
TEST(PtyPort, AChannelHandlerMayDropTheLastReferenceToItsChannel) {
    struct Sentinel {
        std::promise<void> released;
        ~Sentinel() { released.set_value(); }
    };
    Pty pty;
    ManualClock clock;
    auto sentinel = std::make_shared<Sentinel>();
    auto released = sentinel->released.get_future();
    auto holder =
        std::make_shared<std::shared_ptr<RawSerialPortCommunications>>(std::make_shared<RawSerialPortCommunications>(
            std::make_shared<SerialPort>(pty.SlaveName(), 9600, Parity::None, 8, StopBits::One, clock), false, 1,
            clock));
    // Shared with the second handler, registered after the one that drops the channel. It stays 0
    // when the delivery of the block stops there.
    auto later = std::make_shared<std::atomic<int>>(0);
    (*holder)->AddDataReceived([holder, sentinel](IRawCommunications&, const auto&) { holder->reset(); });
    (*holder)->AddDataReceived([later](IRawCommunications& sender, const auto&) {
        (void)sender.Address();
        ++*later;
    });
    std::weak_ptr<RawSerialPortCommunications> channel = *holder;
    holder.reset();
    sentinel.reset();

    pty.Write({0x7E});
    ASSERT_EQ(released.wait_for(Testing::PeerDeadline), std::future_status::ready);
    EXPECT_TRUE(channel.expired());
    EXPECT_EQ(later->load(), 0);
}

TEST(PtyPort, DisposalByTheExchangeThatHoldsTheLockDoesNotWaitForTheDrain) {
    // Closing the port waits for its event thread, which is the drain waiting
    // for this very lock. Held by the threads too, so that a hang leaves them
    // nothing freed to use.
    struct State {
        ManualClock clock;
        Pty pty;
        std::shared_ptr<RawSerialPortCommunications> raw;
        std::atomic<int> deliveries{0};
        std::promise<void> disposed;
    };
    auto state = std::make_shared<State>();
    state->raw = std::make_shared<RawSerialPortCommunications>(
        std::make_shared<SerialPort>(state->pty.SlaveName(), 9600, Parity::None, 8, StopBits::One, state->clock), false,
        1, state->clock);
    state->raw->AddDataReceived([state](IRawCommunications&, const auto&) { ++state->deliveries; });

    auto disposed = state->disposed.get_future();
    std::thread exchange([state] {
        std::lock_guard<Varnok::Locker> lock(state->raw->Locker());
        const auto before = state->clock.NowMilliseconds();
        state->pty.Write({0x7E});
        // The drain waits on the clock, so time passing shows it waiting.
        const auto deadline = std::chrono::steady_clock::now() + Testing::PeerDeadline;
        // The byte makes the event thread start a drain, which pauses on the manual clock because
        // this thread has the lock. The loop waits for the clock to move, with a limit in real
        // time, so that Dispose is called while the drain is waiting.
        while (state->clock.NowMilliseconds() == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        state->raw->Dispose();
        state->disposed.set_value();
    });
    if (disposed.wait_for(Testing::PeerDeadline) != std::future_status::ready) {
        exchange.detach();
        FAIL() << "Dispose() under the lock waited for the drain that waits for the lock";
    }
    exchange.join();
    // The channel was disposed before the drain could take the lock, so the byte is dropped and
    // not handed to the handler.
    EXPECT_EQ(state->deliveries, 0);
    state->raw.reset();  // its handler holds the state
}

}  // namespace
