#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/TimeoutActionReference.hpp"
#include "core/services/EmptyProgressReporter.hpp"
#include "endpoint/radio/RadioCommands.hpp"
#include "endpoint/radio/RadioFrames.hpp"
#include "endpoint/radio/TransceiverProtocol.hpp"
#include "endpoint/zel/model/MobileConfiguration.hpp"
#include "sim/endpoint/SimulatedTransceiver.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/PeerDeadline.hpp"

using namespace Varnok;
using namespace Varnok::Communication;
using namespace Varnok::Communication::Teskar;
using namespace Varnok::Communication::Teskar::Zel::RF;
using Varnok::Testing::ManualClock;
using Varnok::Testing::SimulatedTransceiver;

namespace {

struct Link : ::testing::Test {
    ManualClock clock;
    CrossOverRawCommunications* host = nullptr;
    std::shared_ptr<TransceiverProtocol> protocol;
    std::unique_ptr<SimulatedTransceiver> radio;

    Link() { Open(); }
    // A new link over a new pair.
    void Open() {
        radio.reset();
        protocol.reset();
        auto end = std::make_unique<CrossOverRawCommunications>();
        host = end.get();
        auto& far = end->CrossCommunications();
        protocol = TransceiverProtocol::Create(std::move(end), clock);
        radio = std::make_unique<SimulatedTransceiver>(far);
    }
    ~Link() override {
        radio.reset();
        protocol.reset();
    }
    void Push(const std::vector<uint8_t>& bytes) { radio->Push(bytes); }
    static std::vector<uint8_t> Frame(uint32_t source, uint8_t type, std::vector<uint8_t> payload = {0}) {
        return SimulatedTransceiver::ZelFrame(source, type, payload);
    }
};

}  // namespace

TEST_F(Link, KeepAliveEveryFiveSecondsAndNoneAfterDispose) {
    clock.Advance(4999);
    EXPECT_EQ(radio->KeepAlives(), 0);
    clock.Advance(1);
    EXPECT_EQ(radio->KeepAlives(), 1);
    EXPECT_EQ(radio->Received().back(), (std::vector<uint8_t>{0x4B, 0x01, 0x0D}));
    clock.Advance(10000);
    EXPECT_EQ(radio->KeepAlives(), 3);
    radio->Detach();  // disposing the protocol releases the pair the radio listens on
    protocol->Dispose();
    protocol->Dispose();
    clock.Advance(10000);
    EXPECT_EQ(radio->KeepAlives(), 3);
}

TEST_F(Link, SendCommandReturnsItsReplyAfterOtherPackets) {
    radio->SetAcknowledgement(-1);
    radio->SetResponder({});
    // The reply arrives during the write, behind a keep-alive and a broadcast.
    auto token = host->CrossCommunications().AddDataReceived([&](IRawCommunications&, const DataReceivedEventArgs&) {
        Push({0x4B, 0x01, 0x00});
        Push(Frame(77, 0x0B, std::vector<uint8_t>(10)));
        Push(Frame(0, 0xFE));
    });
    const auto reply = protocol->SendCommand(std::vector<uint8_t>{0x52, 0x08}, 0xFE, 1000);
    host->CrossCommunications().RemoveDataReceived(token);
    EXPECT_EQ(reply->MessageType, 0xFE);
    EXPECT_EQ(protocol->PendingCommands(), 0u);
}

TEST_F(Link, OneReplyCompletesOneWaiterAndATimedOutWaiterIsGone) {
    radio->SetAcknowledgement(-1);
    EXPECT_THROW(protocol->SendCommand(std::vector<uint8_t>{0x52}, 0xFE, 100), TimeoutException);
    EXPECT_EQ(protocol->PendingCommands(), 0u);
    clock.SetRealGrace(Testing::PeerDeadline);
    std::atomic<int> done{0};
    std::atomic<int> timedOut{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 2; ++i)
        callers.emplace_back([&] {
            try {
                protocol->SendCommand(std::vector<uint8_t>{0x52}, 0xFE, 500);
                ++done;
            } catch (const TimeoutException&) {
                ++timedOut;
            }
        });
    while (protocol->PendingCommands() < 2) std::this_thread::yield();
    Push(Frame(0, 0xFE));
    // The other waiter's time-out then passes on the clock.
    const auto until = std::chrono::steady_clock::now() + Testing::PeerDeadline;
    while (done == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    clock.Advance(500);
    for (auto& t : callers) t.join();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(timedOut, 1);
}

TEST_F(Link, AutoRemoveCallbacksAndStaleRegistrations) {
    int fired = 0;
    protocol->RegisterAutoRemoveCallback([&](const PacketPtr& p) {
        ++fired;
        EXPECT_TRUE(std::dynamic_pointer_cast<KeepAliveReceivedPacket>(p));
    });
    Push({0x4B, 0x01, 0x00});
    Push({0x4B, 0x01, 0x00});
    EXPECT_EQ(fired, 1);
    int timeouts = 0;
    protocol->RegisterAutoRemoveCallback([](const PacketPtr&) {}, [](const PacketPtr&) { return false; },
                                         [&] { ++timeouts; });
    EXPECT_EQ(protocol->CallbackCount(), 1u);
    clock.Advance(16001);
    EXPECT_EQ(timeouts, 0);  // noticed only at the next packet
    Push({0x4B, 0x01, 0x00});
    EXPECT_EQ(timeouts, 1);
    EXPECT_EQ(protocol->CallbackCount(), 0u);
}

namespace {
// Runs `work` on a thread of its own and tells whether it ended within a bound
// (a frozen receive path must fail the test, not hang the suite).
bool EndsInTime(std::function<void()> work) {
    auto done = std::make_shared<std::promise<void>>();
    auto ended = done->get_future();
    std::thread([work = std::move(work), done] {
        work();
        done->set_value();
    }).detach();
    return ended.wait_for(Testing::PeerDeadline) == std::future_status::ready;
}
}  // namespace

// A retry from an expiry action registers anew; another cleans up: neither
// may freeze the receive thread, and what it registers sees only later packets.
TEST_F(Link, AnExpiryActionMayRegisterAndRemoveCallbacks) {
    auto plain = protocol->RegisterCallback([](const PacketPtr&) {});
    int retried = 0;
    protocol->RegisterAutoRemoveCallback([](const PacketPtr&) {}, [](const PacketPtr&) { return false; },
                                         [&] {
                                             protocol->RegisterCallback([&](const PacketPtr&) { ++retried; });
                                             protocol->RemoveCallback(plain);
                                         });
    clock.Advance(16001);
    const bool ended = EndsInTime([&] { Push({0x4B, 0x01, 0x00}); });
    if (!ended) new std::shared_ptr<TransceiverProtocol>(protocol);  // its receive thread is stuck holding the lock
    ASSERT_TRUE(ended);
    EXPECT_EQ(retried, 0);
    EXPECT_EQ(protocol->CallbackCount(), 1u);
    Push({0x4B, 0x01, 0x00});
    EXPECT_EQ(retried, 1);
}

namespace {
// A link whose writes never return until released, as a stuck port's would.
class StuckLink final : public ITransceiverProtocol {
public:
    explicit StuckLink(ManualClock& clock) : clock_(clock) {}
    std::shared_ptr<ICallback> RegisterAutoRemoveCallback(PacketAction) override { return nullptr; }
    std::shared_ptr<ICallback> RegisterAutoRemoveCallback(PacketAction, TimeoutAction) override { return nullptr; }
    std::shared_ptr<ICallback> RegisterAutoRemoveCallback(PacketAction, PacketFilter) override { return nullptr; }
    std::shared_ptr<ICallback> RegisterAutoRemoveCallback(PacketAction, PacketFilter, TimeoutAction) override {
        return nullptr;
    }
    void RegisterCallback(std::shared_ptr<ICallback>) override {}
    std::shared_ptr<ICallback> RegisterCallback(PacketAction) override { return nullptr; }
    std::shared_ptr<ICallback> RegisterCallback(PacketAction, PacketFilter) override { return nullptr; }
    void RemoveCallback(const std::shared_ptr<ICallback>&) override {}
    PacketPtr SendCommand(std::span<const uint8_t> buffer, uint8_t type) override {
        return SendCommand(buffer, type, DefaultTimeout);
    }
    PacketPtr SendCommand(std::span<const uint8_t>, uint8_t, int32_t) override {
        std::unique_lock lock(mutex_);
        ++entered_;
        signal_.notify_all();
        signal_.wait(lock, [&] { return released_; });
        ++left_;
        signal_.notify_all();
        throw TimeoutException();
    }
    Services::IClock& Clock() override { return clock_; }
    EventToken AddDisposed(std::function<void()>) override { return 0; }
    void RemoveDisposed(EventToken) override {}
    bool OnReceiveThread() const override { return false; }
    void Dispose() override {}

    // Waits for `writes` stuck writes, lets them go and waits until they have.
    bool Release(int writes) {
        std::unique_lock lock(mutex_);
        const auto bound = Testing::PeerDeadline;
        const bool entered = signal_.wait_for(lock, bound, [&] { return entered_ >= writes; });
        released_ = true;
        signal_.notify_all();
        return signal_.wait_for(lock, bound, [&] { return left_ == entered_; }) && entered && entered_ == writes;
    }

private:
    ManualClock& clock_;
    std::mutex mutex_;
    std::condition_variable signal_;
    bool released_ = false;
    int entered_ = 0;
    int left_ = 0;
};
}  // namespace

TEST(RadioChannelSetup, ARetryingSetupGivesUpOnAStuckWorkerAfterItsWait) {
    ManualClock clock;
    auto link = std::make_shared<StuckLink>(clock);
    const auto start = clock.NowMilliseconds();
    bool result = true;
    const bool ended = EndsInTime([&] { result = RetryingChannelSetupCommand(*link).SetupChannels(); });
    // Each attempt ran on a worker of its own, and both were left behind.
    const bool released = link->Release(2);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(released);
    EXPECT_FALSE(result);
    EXPECT_EQ(clock.Sleeps(), std::vector<int64_t>{1000});
    EXPECT_EQ(clock.NowMilliseconds() - start, 2 * 5000 + 1000);
}

// Disposal does not leave a waiting command to its time-out.
TEST_F(Link, DisposalFailsAWaitingCommandAtOnce) {
    radio->SetAcknowledgement(-1);
    clock.SetRealGrace(Testing::PeerDeadline);
    bool disposed = false;
    std::thread caller([&] {
        try {
            protocol->SendCommand(std::vector<uint8_t>{0x52}, 0xFE);
        } catch (const ObjectDisposedException&) {
            disposed = true;
        } catch (const TimeoutException&) {
        }
    });
    while (protocol->PendingCommands() < 1) std::this_thread::yield();
    const auto start = clock.NowMilliseconds();
    radio->Detach();
    protocol->Dispose();
    caller.join();
    EXPECT_TRUE(disposed);
    EXPECT_EQ(clock.NowMilliseconds(), start);
    EXPECT_EQ(protocol->PendingCommands(), 0u);
    EXPECT_THROW(protocol->SendCommand(std::vector<uint8_t>{0x52}, 0xFE), ObjectDisposedException);
}

// A blocking request or download waiting for the endpoint when the link goes.
TEST_F(Link, DisposalEndsTheWaitForAnEndpointsReply) {
    Services::EmptyProgressReporter reporter;
    const std::vector<std::function<void(ITransceiverProtocol&)>> waits{
        [](ITransceiverProtocol& link) { ExtendedStatusCommand(link).Get(40); },
        [&](ITransceiverProtocol& link) { IntervalHistoryCommand(link).Get(40, 1, 15, reporter); },
        [&](ITransceiverProtocol& link) { DailyHistoryCommand(link).Get(40, 1, reporter); },
    };
    for (std::size_t i = 0; i < waits.size(); ++i) {
        Open();
        clock.SetRealGrace(Testing::PeerDeadline);
        radio->SetResponder([](const SimulatedTransceiver::TCommand&) { return std::vector<std::vector<uint8_t>>{}; });
        bool disposed = false;
        std::thread caller([&] {
            try {
                waits[i](*protocol);
            } catch (const ObjectDisposedException&) {
                disposed = true;
            }
        });
        while (radio->Received().empty()) std::this_thread::yield();
        const auto start = clock.NowMilliseconds();
        radio->Detach();
        protocol->Dispose();
        caller.join();
        EXPECT_TRUE(disposed) << "wait " << i;
        EXPECT_EQ(clock.NowMilliseconds(), start) << "wait " << i;
    }
}

namespace {
// A channel whose commands wait at a gate, and that tells when it is disposed
// and destroyed; what it shares outlives it.
class GatedChannel final : public IRawCommunications {
public:
    struct Shared {
        std::mutex mutex;
        std::condition_variable signal;
        bool open = false;
        int writing = 0;
        bool disposed = false;
        bool destroyed = false;
        // The data handler, as an event's copy of it may still run.
        DataReceivedHandler handler;
    };
    explicit GatedChannel(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    ~GatedChannel() override {
        std::lock_guard lock(shared_->mutex);
        shared_->destroyed = true;
        shared_->signal.notify_all();
    }
    std::string Address() const override { return "gated"; }
    Varnok::Locker& Locker() override { return locker_; }
    int32_t ReadByte() override { return -1; }
    int32_t Read(std::span<uint8_t>, std::size_t, std::size_t) override { return 0; }
    void Write(std::span<const uint8_t> bytes, std::span<const RedactedRange> = {}) override {
        if (!bytes.empty() && bytes[0] == 0x4B) return;  // keep-alives pass
        const auto shared = shared_;
        std::unique_lock lock(shared->mutex);
        ++shared->writing;
        shared->signal.notify_all();
        shared->signal.wait(lock, [&] { return shared->open; });
        --shared->writing;
    }
    EventToken AddDataReceived(DataReceivedHandler handler) override {
        std::lock_guard lock(shared_->mutex);
        shared_->handler = std::move(handler);
        return 1;
    }
    void RemoveDataReceived(EventToken) override {}
    EventToken AddConnectionClosed(ConnectionClosedHandler) override { return 1; }
    void RemoveConnectionClosed(EventToken) override {}
    void Dispose() override {
        std::lock_guard lock(shared_->mutex);
        shared_->disposed = true;
    }

private:
    std::shared_ptr<Shared> shared_;
    Varnok::Locker locker_;
};
}  // namespace

// A pool thread of a background form may be writing when the link is
// disposed: the channel stays until that write is done, then goes.
TEST(RadioLinkDisposal, TheChannelOutlivesAWriteUnderWay) {
    ManualClock clock;
    auto shared = std::make_shared<GatedChannel::Shared>();
    TransceiverProtocol protocol(std::make_unique<GatedChannel>(shared), clock);
    bool disposed = false;
    std::thread writer([&] {
        try {
            protocol.SendCommand(std::vector<uint8_t>{0x52}, 0xFE);
        } catch (const ObjectDisposedException&) {
            disposed = true;
        }
    });
    {
        std::unique_lock lock(shared->mutex);
        ASSERT_TRUE(shared->signal.wait_for(lock, Testing::PeerDeadline, [&] { return shared->writing == 1; }));
    }
    protocol.Dispose();
    {
        std::unique_lock lock(shared->mutex);
        EXPECT_FALSE(shared->destroyed);
        EXPECT_FALSE(shared->disposed);
        shared->open = true;
        shared->signal.notify_all();
    }
    writer.join();
    EXPECT_TRUE(disposed);
    std::lock_guard lock(shared->mutex);
    EXPECT_TRUE(shared->disposed);
    EXPECT_TRUE(shared->destroyed);
}

// The channel outlives the link (a writer holds it) and runs a handler it
// copied before the link removed it: a delivery in flight holds up the link's
// destruction, and one that starts after it finds the link gone.
TEST(RadioLinkDisposal, AHandlerTheChannelStillRunsCannotReachAGoneLink) {
    ManualClock clock;
    auto shared = std::make_shared<GatedChannel::Shared>();
    auto protocol = std::make_unique<TransceiverProtocol>(std::make_unique<GatedChannel>(shared), clock);
    DataReceivedHandler handler;
    {
        std::lock_guard lock(shared->mutex);
        handler = shared->handler;
    }
    ASSERT_TRUE(handler);
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    protocol->RegisterAutoRemoveCallback([&](const PacketPtr&) {
        entered.set_value();
        released.wait();
    });
    CrossOverRawCommunications sender;
    const DataReceivedEventArgs keepAlive{std::vector<uint8_t>{0x4B, 0x01, 0x00}};
    std::thread receiving([&] { handler(sender, keepAlive); });
    entered.get_future().wait();
    std::atomic<bool> destroyed{false};
    std::thread owner([&] {
        protocol.reset();
        destroyed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(destroyed);
    release.set_value();
    receiving.join();
    owner.join();
    EXPECT_TRUE(destroyed);
    handler(sender, keepAlive);
}

namespace {
// A manual clock without timers: the link's keep-alive, fired on the thread
// that advances the clock, would wait on the link's lock that the gated
// write holds, and the advancing thread is the one that opens the gate.
class ClockWithoutTimers final : public Varnok::Services::IClock {
public:
    Varnok::Services::Milliseconds Now() const override { return manual_.Now(); }
    void Sleep(Varnok::Services::Milliseconds duration) override { manual_.Sleep(duration); }
    bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 Varnok::Services::Milliseconds timeout, const std::function<bool()>& pred) override {
        return manual_.WaitFor(lock, cv, timeout, pred);
    }
    std::unique_ptr<Varnok::Services::ITimer> StartTimer(Varnok::Services::Milliseconds, Varnok::Services::Milliseconds,
                                                         std::function<void()>) override {
        struct Idle final : Varnok::Services::ITimer {
            void Stop() override {}
        };
        return std::make_unique<Idle>();
    }

private:
    ManualClock manual_;
};
}  // namespace

// A set-up worker left behind after its wait goes on once its write returns:
// it must find its link whole though the owner let go of it meanwhile.
TEST(RadioLinkDisposal, ASetupWorkerLeftBehindOutlivesItsOwnersHold) {
    // The worker may still be ending the link after this test returns, as it
    // may after a command in the host, whose clock lives as long as the process.
    static ClockWithoutTimers clock;
    auto shared = std::make_shared<GatedChannel::Shared>();
    auto protocol = TransceiverProtocol::Create(std::make_unique<GatedChannel>(shared), clock);
    EXPECT_FALSE(RetryingChannelSetupCommand(*protocol).SetupChannelsInternal());
    std::unique_lock lock(shared->mutex);
    ASSERT_TRUE(shared->signal.wait_for(lock, Testing::PeerDeadline, [&] { return shared->writing == 1; }));
    lock.unlock();
    protocol.reset();
    lock.lock();
    shared->open = true;
    shared->signal.notify_all();
    EXPECT_TRUE(shared->signal.wait_for(lock, Testing::PeerDeadline, [&] { return shared->destroyed; }));
}

// A callback lets go of the link's last owner on the receive thread: the rest
// of the delivery (the callbacks after it, the frame behind) runs on a whole
// link, which ends once the delivery returns.
TEST(RadioLinkDisposal, ACallbackMayLetGoOfTheLinksLastOwner) {
    ManualClock clock;
    auto shared = std::make_shared<GatedChannel::Shared>();
    auto protocol = TransceiverProtocol::Create(std::make_unique<GatedChannel>(shared), clock);
    const std::weak_ptr<TransceiverProtocol> weak = protocol;
    int later = 0;
    protocol->RegisterAutoRemoveCallback([&](const PacketPtr&) { protocol.reset(); });
    protocol->RegisterCallback([&](const PacketPtr&) { ++later; });
    DataReceivedHandler handler;
    {
        std::lock_guard lock(shared->mutex);
        handler = shared->handler;
    }
    ASSERT_TRUE(handler);
    CrossOverRawCommunications sender;
    handler(sender, DataReceivedEventArgs{std::vector<uint8_t>{0x4B, 0x01, 0x00, 0x4B, 0x01, 0x00}});
    EXPECT_TRUE(weak.expired());
    EXPECT_GE(later, 1);
    std::lock_guard lock(shared->mutex);
    EXPECT_TRUE(shared->destroyed);
}

// A retry from an expiry action sends from the pool; its write is held up
// until the owner has let go of the link, having disposed it and dropped the
// clock, or without disposing it. The send must find the link whole, and
// once disposed, leave the clock alone.
TEST(RadioLinkDisposal, APoolSendHeldPastItsOwnerFindsWhatItUses) {
    struct Row {
        bool dispose;
    };
    for (const Row row : {Row{true}, Row{false}}) {
        auto clock = std::make_unique<ManualClock>();
        auto shared = std::make_shared<GatedChannel::Shared>();
        auto protocol = TransceiverProtocol::Create(std::make_unique<GatedChannel>(shared), *clock);
        Services::ThreadPool pool(1);
        protocol->RegisterAutoRemoveCallback([&](const PacketPtr&) {
            MobileConfigurationCommand(*protocol, pool)
                .Get(
                    40, [](const auto&) {}, [] {});
        });
        DataReceivedHandler handler;
        {
            std::lock_guard lock(shared->mutex);
            handler = shared->handler;
        }
        ASSERT_TRUE(handler);
        CrossOverRawCommunications sender;
        handler(sender, DataReceivedEventArgs{std::vector<uint8_t>{0x4B, 0x01, 0x00}});
        std::unique_lock lock(shared->mutex);
        ASSERT_TRUE(shared->signal.wait_for(lock, std::chrono::seconds(5), [&] { return shared->writing == 1; }))
            << "dispose " << row.dispose;
        lock.unlock();
        if (row.dispose) protocol->Dispose();
        protocol.reset();
        if (row.dispose) clock.reset();
        lock.lock();
        shared->open = true;
        shared->signal.notify_all();
        lock.unlock();
        pool.Join();
        EXPECT_EQ(pool.Failures(), 1u) << "dispose " << row.dispose;
        lock.lock();
        EXPECT_TRUE(shared->destroyed) << "dispose " << row.dispose;
    }
}

// A 4B in noise or inside a corrupt frame reads as a keep-alive with a large
// length; the valid frame right behind it must still come through, at once.
TEST_F(Link, ValidFrameBehindCorruptPrefixIsHeard) {
    auto corruptZel = Frame(5, 0x1B, {0x4B, 0xFF, 0x00});
    corruptZel[corruptZel.size() - 2] ^= 0x55;
    std::vector<uint8_t> corruptVor{0x54, 0x3D, 0x4B, 0xF0};
    corruptVor.resize(2 + Vor::RF::VorFramingPacket::CodedLength, 0x4B);
    const std::vector<std::vector<uint8_t>> prefixes{{0x4B, 0xC8}, {0x00, 0x4B, 0x02}, corruptZel, corruptVor};
    for (const auto& prefix : prefixes) {
        int heard = 0;
        auto callback = protocol->RegisterCallback([&](const PacketPtr& p) {
            if (p->Source == 7 && p->MessageType == 0x1B) ++heard;
        });
        auto bytes = prefix;
        const auto valid = Frame(7, 0x1B, {1, 2, 3});
        bytes.insert(bytes.end(), valid.begin(), valid.end());
        Push(bytes);
        EXPECT_EQ(heard, 1) << "prefix of " << prefix.size() << " bytes";
        protocol->RemoveCallback(callback);
    }
}

// A frame short of its bytes holds those that follow in the same burst as
// its own; a pause as long as the byte gap gives it up, and the frame after
// the pause is heard at once.
TEST_F(Link, AFrameShortOfItsBytesIsGivenUpAfterTheByteGap) {
    const auto longFrame = Frame(9, 0x1B, std::vector<uint8_t>(40, 0x11));
    const std::vector<std::vector<uint8_t>> cut{{0xEC, 0x62, 0xEC, 0x62, 0xFF},
                                                std::vector<uint8_t>(longFrame.begin(), longFrame.begin() + 12)};
    for (const auto& prefix : cut) {
        int heard = 0;
        auto callback = protocol->RegisterCallback([&](const PacketPtr& p) {
            if (p->Source == 7 && p->MessageType == 0x1B) ++heard;
        });
        Push(prefix);
        clock.Advance(RadioByteGap.count() + 1);
        Push(Frame(7, 0x1B, {1, 2, 3}));
        EXPECT_EQ(heard, 1) << "prefix of " << prefix.size() << " bytes";
        protocol->RemoveCallback(callback);
        clock.Advance(RadioByteGap.count() + 1);
    }
}

TEST(RadioTimeoutReference, StaleOnlyAfterItsWindowAndTimesOutOnce) {
    ManualClock clock;
    int timeouts = 0;
    TimeoutActionReference<PacketPtr> reference(
        100, [&] { ++timeouts; }, clock);
    clock.Advance(100);
    EXPECT_FALSE(reference.IsStale());
    clock.Advance(1);
    EXPECT_TRUE(reference.IsStale());
    EXPECT_TRUE(reference.IsStale());
    EXPECT_EQ(timeouts, 1);
}

TEST_F(Link, FailuresOnTheReceivePathAreContained) {
    int later = 0;
    protocol->RegisterCallback([](const PacketPtr&) { throw InvalidOperationException("boom"); });
    protocol->RegisterCallback([&](const PacketPtr&) { ++later; });
    Push({0x4B, 0x01, 0x00});
    // A dual status frame too short for its layout parses or fails without stopping anything.
    Push(Frame(5, 0x19, {1}));
    Push({0x4B, 0x01, 0x00});
    EXPECT_GE(later, 2);
    EXPECT_GE(protocol->Failures(), 2u);
}

TEST_F(Link, RequestsAcknowledgementsAndReplies) {
    radio->SetResponder([](const SimulatedTransceiver::TCommand& c) {
        std::vector<std::vector<uint8_t>> replies;
        if (c.Type == 0x23) {
            std::vector<uint8_t> payload(22);
            replies.push_back(SimulatedTransceiver::ZelFrame(c.Serial | 1, 0x18, payload));
        }
        if (c.Type == 0x2E) {
            replies.push_back(SimulatedTransceiver::ZelFrame(c.Serial + 2, 0x3C, std::vector<uint8_t>{1}));
            replies.push_back(SimulatedTransceiver::ZelFrame(c.Serial, 0x3C, std::vector<uint8_t>{5}));
        }
        return replies;
    });
    ExtendedStatusCommand status(*protocol);
    EXPECT_EQ(status.Get(3000)->Source, 3000u);
    EXPECT_EQ(status.Get(3001)->Source, 3001u);
    EXPECT_EQ(radio->Received().back()[11], 0x23);
    CalibrationCommand calibration(*protocol);
    EXPECT_EQ(calibration.Get(40)->Calibration, 5);  // another endpoint's reply is ignored
    EXPECT_EQ(FirmwareVersionCommand(*protocol).GetVersion(40), nullptr);

    for (const int refusal : {1, 3}) {
        radio->SetAcknowledgement(refusal);
        EXPECT_THROW(calibration.Get(40), TransceiverRefusedException);
        EXPECT_THROW(ChannelSetupCommand(*protocol).SetupSpecificChannels(1, 17, 33), TransceiverRefusedException);
    }
    radio->SetAcknowledgement(0);
    ChannelSetupCommand(*protocol).SetupChannels(DateTime(2024, 3, 15, 10, 30, 0, 0, DateTimeKind::Utc));
    EXPECT_EQ(radio->Received().back(), (std::vector<uint8_t>{0x43, 0x05, 0x09, 0x19, 0x28, 0x92, 0x0D}));
    ChannelSetupCommand(*protocol).SetupSpecificChannels(1, 17, 33);
    EXPECT_EQ(radio->Received().back(), (std::vector<uint8_t>{0x43, 0x04, 0x01, 0x11, 0x21, 0x7A, 0x0D}));
    EXPECT_EQ(status.Get(3000)->Source, 3000u);  // the stream stays in step behind both forms
}

TEST_F(Link, TargetedPingWaitsForItsGatewayAndBroadcastTakesAny) {
    auto detail = [](uint32_t gateway) {
        std::vector<uint8_t> d{static_cast<uint8_t>(gateway),
                               static_cast<uint8_t>(gateway >> 8),
                               static_cast<uint8_t>(gateway >> 16),
                               static_cast<uint8_t>(gateway >> 24),
                               1,
                               2,
                               0,
                               0,
                               3};
        return d;
    };
    radio->SetResponder([&](const SimulatedTransceiver::TCommand& c) {
        std::vector<uint8_t> other{1};
        auto d = detail(999);
        other.insert(other.end(), d.begin(), d.end());
        std::vector<uint8_t> named{1};
        auto n = detail(42);
        named.insert(named.end(), n.begin(), n.end());
        return std::vector<std::vector<uint8_t>>{SimulatedTransceiver::ZelFrame(c.Serial, 0xC2, other),
                                                 SimulatedTransceiver::ZelFrame(c.Serial, 0xC2, named)};
    });
    NetworkPingCommand ping(*protocol);
    auto targeted = ping.TargetedPing(8, 42, 5, true);
    ASSERT_TRUE(targeted);
    EXPECT_EQ(targeted->Responses.at(0).GatewaySerialNumber(), 42u);
    EXPECT_FALSE(targeted->Responses.at(0).IsBroadcast);
    auto broadcast = ping.Broadcast(8, 3);
    ASSERT_TRUE(broadcast);
    EXPECT_EQ(broadcast->Responses.at(0).GatewaySerialNumber(), 999u);
    EXPECT_TRUE(broadcast->Responses.at(0).IsBroadcast);
}

TEST_F(Link, IntervalDownloadPassesADuplicateOnceAndReportsAMissingBlock) {
    auto block = [](uint32_t serial, uint8_t n) {
        std::vector<uint8_t> payload(78);
        payload[0] = n;
        return SimulatedTransceiver::ZelFrame(serial, 0x09, payload);
    };
    bool dropLast = false;
    radio->SetResponder([&](const SimulatedTransceiver::TCommand& c) {
        std::vector<std::vector<uint8_t>> replies{block(c.Serial, 0),     block(c.Serial, 1), block(c.Serial, 1),
                                                  block(c.Serial + 1, 2), block(c.Serial, 2), block(c.Serial, 3)};
        if (!dropLast) replies.push_back(block(c.Serial, 4));
        return replies;
    });
    IntervalHistoryCommand history(*protocol);
    Services::EmptyProgressReporter reporter;
    const auto complete = history.Get(10, 1, 15, reporter);
    EXPECT_EQ(radio->Received().back()[16], 0x84);
    EXPECT_TRUE(complete.IsComplete());
    ASSERT_EQ(complete.Blocks.size(), 5u);
    EXPECT_EQ(complete.Blocks[2]->BlockNumber(), 2u);
    EXPECT_EQ(complete.Blocks[0]->ProfileInterval, 15);

    dropLast = true;
    const auto partial = history.Get(10, 1, 15, reporter);
    EXPECT_EQ(partial.Status, HistoryDownloadStatus::TimedOut);
    EXPECT_EQ(partial.Blocks.size(), 4u);
}

namespace {
std::vector<uint8_t> IntervalBlock(uint32_t serial, uint8_t n) {
    std::vector<uint8_t> payload(78);
    payload[0] = n;
    return SimulatedTransceiver::ZelFrame(serial, 0x09, payload);
}

// Counts its uses after the caller let go of it (a reporter on the caller's
// stack would be gone by then).
class WatchedReporter final : public Services::IProgressReporter {
public:
    bool dropped = false;
    mutable int usesAfterDrop = 0;

    bool Canceled() const override { return Use().Canceled(); }
    void SetCanceled(bool value) override { Use().SetCanceled(value); }
    std::int32_t Progress() const override { return Use().Progress(); }
    void SetProgress(std::int32_t value) override { Use().SetProgress(value); }
    std::int32_t MaxProgress() const override { return Use().MaxProgress(); }
    void SetMaxProgress(std::int32_t value) override { Use().SetMaxProgress(value); }
    std::optional<std::string> ProgressText() const override { return Use().ProgressText(); }
    void SetProgressText(std::optional<std::string> value) override { Use().SetProgressText(std::move(value)); }
    Services::ProgressStyle Style() const override { return Use().Style(); }
    void SetStyle(Services::ProgressStyle value) override { Use().SetStyle(value); }

private:
    Services::EmptyProgressReporter& Use() const {
        if (dropped) ++usesAfterDrop;
        return inner_;
    }
    mutable Services::EmptyProgressReporter inner_;
};
}  // namespace

// The user cancels while the request goes out; the endpoint's blocks come
// after Get returned and must reach neither the reporter nor a registration.
TEST_F(Link, CancellingABlockingDownloadEndsItAndNothingIsDeliveredAfter) {
    WatchedReporter reporter;
    radio->SetResponder([&](const SimulatedTransceiver::TCommand&) {
        reporter.SetCanceled(true);
        return std::vector<std::vector<uint8_t>>{};
    });
    const auto callbacks = protocol->CallbackCount();
    IntervalHistoryCommand history(*protocol);
    const auto download = history.Get(10, 1, 15, reporter);
    reporter.dropped = true;
    EXPECT_EQ(download.Status, HistoryDownloadStatus::Canceled);
    EXPECT_TRUE(download.Blocks.empty());
    EXPECT_EQ(protocol->CallbackCount(), callbacks);
    for (uint8_t n = 0; n < 5; ++n) Push(IntervalBlock(10, n));
    EXPECT_EQ(reporter.usesAfterDrop, 0);
}

// The user cancels while the blocks come: the download ends then, not when
// the endpoint's silence would have ended it, and keeps nothing that came after.
TEST_F(Link, ACancelMidWayEndsABlockingDownloadWithoutWaitingItsTimeOut) {
    WatchedReporter reporter;
    radio->SetResponder([](const SimulatedTransceiver::TCommand& c) {
        return std::vector<std::vector<uint8_t>>{IntervalBlock(c.Serial, 0), IntervalBlock(c.Serial, 1)};
    });
    const auto cancel =
        clock.StartTimer(Services::Milliseconds(3000), Services::Milliseconds(0), [&] { reporter.SetCanceled(true); });
    const auto start = clock.NowMilliseconds();
    const auto download = IntervalHistoryCommand(*protocol).Get(10, 1, 15, reporter);
    reporter.dropped = true;
    EXPECT_EQ(download.Status, HistoryDownloadStatus::Canceled);
    EXPECT_LE(clock.NowMilliseconds() - start, 3000 + HistoryDownloadCommand::CancelCheckPeriod);
    EXPECT_EQ(download.Blocks.size(), 2u);
    for (uint8_t n = 2; n < 5; ++n) Push(IntervalBlock(10, n));
    EXPECT_EQ(reporter.usesAfterDrop, 0);
}

// The callback form: the caller may drop its reporter in onDone, however the
// download ends.
// download ends, and nothing of the caller's is held after it.
TEST_F(Link, ACallbackDownloadLetsGoOfItsReporterAtOnDone) {
    enum class End { Complete, Cancel, Disposal };
    for (const End end : {End::Complete, End::Cancel, End::Disposal}) {
        Open();
        WatchedReporter reporter;
        radio->SetResponder([](const SimulatedTransceiver::TCommand&) { return std::vector<std::vector<uint8_t>>{}; });
        std::optional<HistoryDownload> done;
        auto held = std::make_shared<int>(0);
        IntervalHistoryCommand history(*protocol);
        history.Get(10, 1, 15, reporter, [&, held](const HistoryDownload& d) {
            done = d;
            reporter.dropped = true;
        });
        if (end == End::Cancel) reporter.SetCanceled(true);
        if (end == End::Disposal) {
            radio->Detach();
            protocol->Dispose();
        } else {
            for (uint8_t n = 0; n < 7; ++n) Push(IntervalBlock(10, n));
        }
        const auto row = static_cast<int>(end);
        ASSERT_TRUE(done) << "end " << row;
        const HistoryDownloadStatus status[] = {HistoryDownloadStatus::Complete, HistoryDownloadStatus::Canceled,
                                                HistoryDownloadStatus::TimedOut};
        EXPECT_EQ(done->Status, status[row]) << "end " << row;
        EXPECT_EQ(done->Blocks.size(), end == End::Complete ? 5u : 0u) << "end " << row;
        EXPECT_EQ(reporter.usesAfterDrop, 0) << "end " << row;
        EXPECT_EQ(protocol->CallbackCount(), 0u) << "end " << row;
        EXPECT_EQ(held.use_count(), 1) << "end " << row;
    }
}

TEST_F(Link, BackgroundFormsSendFromThePoolAndRegisterNothing) {
    std::vector<uint8_t> heard;
    protocol->RegisterCallback([&](const PacketPtr& p) { heard.push_back(p->MessageType); });
    radio->SetResponder([](const SimulatedTransceiver::TCommand& c) {
        std::vector<std::vector<uint8_t>> replies;
        if (c.Type == 0x3E) replies.push_back(SimulatedTransceiver::ZelFrame(c.Serial, 0x3F, c.Payload));
        return replies;
    });
    const auto callbacks = protocol->CallbackCount();
    Services::ThreadPool pool(1);
    ExtendedStatusCommand(*protocol, pool).GetAsync(12345678);
    ValveRequestCommand valve(*protocol, pool);
    valve.SetPositionAsync(40, 0x01020304, 2);
    valve.GetStatusAsync(40);
    FlowRateStudyCommand(*protocol, pool).StartAsync(40);
    pool.Join();

    const auto sent = radio->Received();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], (std::vector<uint8_t>{0x54, 0x00, 0x0D, 0x4E, 0x61, 0xBC, 0x00, 0x00, 0x00, 0x00, 0x00, 0x23,
                                             0x00, 0x00, 0x00, 0x00, 0xEF, 0x0D}));
    EXPECT_EQ(std::vector<uint8_t>(sent[1].begin() + 11, sent[1].end() - 2),
              (std::vector<uint8_t>{0x3E, 0x04, 0x03, 0x02, 0x01, 0x01, 0x01, 0x02}));
    EXPECT_EQ(std::vector<uint8_t>(sent[2].begin() + 11, sent[2].end() - 2),
              (std::vector<uint8_t>{0x3E, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(sent[3][11], 0x33);
    EXPECT_EQ(protocol->CallbackCount(), callbacks);
    // The valve's replies reach the general callbacks (beside the acknowledgements).
    EXPECT_EQ(std::count(heard.begin(), heard.end(), 0x3F), 2);
    EXPECT_EQ(pool.Failures(), 0u);
}

TEST_F(Link, ABackgroundSendWithoutAcknowledgementIsCountedNotLost) {
    radio->SetAcknowledgement(-1);
    Services::ThreadPool pool(1);
    FirmwareVersionCommand(*protocol, pool).GetVersionAsync(40);
    MobileConfigurationCommand(*protocol, pool).GetAsync(40);
    pool.Join();
    EXPECT_EQ(pool.Failures(), 2u);
    EXPECT_EQ(protocol->PendingCommands(), 0u);
}

// A retry from an expiry action through a callback form: the action runs on
// the receive thread, and the send made there must still be acknowledged and
// its reply heard.
TEST_F(Link, ARetryFromAnExpiryActionIsSentAndAnswered) {
    Services::ThreadPool pool(1);
    const std::vector<std::function<void(ITransceiverProtocol&, std::function<void()>)>> retries{
        [&](ITransceiverProtocol& link, std::function<void()> answered) {
            MobileConfigurationCommand(link, pool)
                .Get(
                    40, [answered](const auto&) { answered(); }, [] {});
        },
        [&](ITransceiverProtocol& link, std::function<void()> answered) {
            IntervalHistoryCommand(link, pool)
                .Get(
                    40, 1, 15, [answered](const auto&) { answered(); }, [] {});
        },
    };
    for (std::size_t i = 0; i < retries.size(); ++i) {
        Open();
        std::atomic<bool> awake{false};
        radio->SetResponder([&](const SimulatedTransceiver::TCommand& c) {
            std::vector<std::vector<uint8_t>> replies;
            if (!awake) return replies;
            if (c.Type == 0x28)
                replies.push_back(
                    SimulatedTransceiver::ZelFrame(c.Serial, 0x29, Zel::Model::MobileConfiguration().ToArray()));
            if (c.Type == 0x24) replies.push_back(IntervalBlock(c.Serial, 0));
            return replies;
        });
        auto answered = std::make_shared<std::promise<void>>();
        auto once = std::make_shared<std::once_flag>();
        MobileConfigurationCommand(*protocol).Get(
            40, [](const auto&) {},
            [&] {
                awake = true;
                retries[i](*protocol, [answered, once] { std::call_once(*once, [&] { answered->set_value(); }); });
            });
        clock.Advance(16001);
        const bool ended = EndsInTime([&] { Push({0x4B, 0x01, 0x00}); });
        if (!ended) new std::shared_ptr<TransceiverProtocol>(protocol);  // its receive thread is stuck
        ASSERT_TRUE(ended) << "retry " << i;
        EXPECT_EQ(answered->get_future().wait_for(Testing::PeerDeadline), std::future_status::ready) << "retry " << i;
        pool.WaitIdle();
        EXPECT_EQ(pool.Failures(), 0u) << "retry " << i;
    }
}

// A blocking form on the receive thread could only see its reply once that
// thread returns: it is refused at once, and the thread goes on.
TEST_F(Link, ABlockingWaitOnTheReceiveThreadIsRefused) {
    Services::EmptyProgressReporter reporter;
    const std::vector<std::function<void(ITransceiverProtocol&)>> waits{
        [](ITransceiverProtocol& link) { link.SendCommand(std::vector<uint8_t>{0x52}, 0xFE); },
        [](ITransceiverProtocol& link) { ExtendedStatusCommand(link).Get(40); },
        [&](ITransceiverProtocol& link) { IntervalHistoryCommand(link).Get(40, 1, 15, reporter); },
    };
    for (std::size_t i = 0; i < waits.size(); ++i) {
        Open();
        bool refused = false;
        protocol->RegisterAutoRemoveCallback([&](const PacketPtr&) {
            try {
                waits[i](*protocol);
            } catch (const InvalidOperationException&) {
                refused = true;
            }
        });
        const auto start = clock.NowMilliseconds();
        const bool ended = EndsInTime([&] { Push({0x4B, 0x01, 0x00}); });
        if (!ended) new std::shared_ptr<TransceiverProtocol>(protocol);  // its receive thread is stuck
        ASSERT_TRUE(ended) << "wait " << i;
        EXPECT_TRUE(refused) << "wait " << i;
        EXPECT_EQ(clock.NowMilliseconds(), start) << "wait " << i;
    }
}

namespace {
// Until flag holds value or 5 s have passed; whether it did. Relaxed reads
// order nothing, so the threads that hand over through it stay unordered.
bool SpinUntil(const std::atomic<int>& flag, int value) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (flag.load(std::memory_order_relaxed) != value) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}
}  // namespace

// A registration ahead of a download's whose staleness is read only once the
// step is armed: it hands over to the disposing thread and back, through
// relaxed flags that order nothing.
class HandOver final : public ICallback {
public:
    explicit HandOver(std::atomic<int>& step) : step_(step) {}
    bool IsStale() override {
        if (step_.load(std::memory_order_relaxed) == 0) return false;
        step_.store(2, std::memory_order_relaxed);
        SpinUntil(step_, 3);
        return false;
    }
    void Call(const std::any&) override {}

private:
    std::atomic<int>& step_;
};

// Disposal marks a download stale while a packet is being delivered on another
// thread, which reads the mark just after; nothing else orders the two, so
// under ThreadSanitizer a mark read unguarded is a race every time.
TEST_F(Link, DisposalMarksADownloadStaleWhileAPacketArrives) {
    std::atomic<int> step{0};
    protocol->RegisterCallback(std::make_shared<HandOver>(step));
    IntervalHistoryCommand(*protocol).Get(
        40, 1, 15, [](const auto&) {}, [] {});
    radio->Detach();
    auto& far = host->CrossCommunications();
    step.store(1, std::memory_order_relaxed);
    std::thread receiving([&] {
        far.Write(std::vector<uint8_t>{0x4B, 0x01, 0x00});
        step.store(4, std::memory_order_relaxed);
    });
    ASSERT_TRUE(SpinUntil(step, 2));
    // After the download's own wake-up, while the delivery is under way.
    protocol->AddDisposed([&] {
        step.store(3, std::memory_order_relaxed);
        EXPECT_TRUE(SpinUntil(step, 4));
    });
    protocol->Dispose();
    receiving.join();
    EXPECT_EQ(protocol->CallbackCount(), 0u);
}

// Disposal runs a download's time-out while a block of the same download is
// being delivered on another thread: the time-out holds nothing that delivery
// waits for, so a retry from it cannot close a cycle with the receive thread.
TEST_F(Link, TheTimeOutADisposalRunsHoldsUpNoDeliveryOfItsDownload) {
    radio->SetResponder([](const SimulatedTransceiver::TCommand&) { return std::vector<std::vector<uint8_t>>{}; });
    std::promise<void> inFront;
    std::promise<void> timingOut;
    auto released = timingOut.get_future().share();
    auto first = std::make_shared<std::once_flag>();
    // Ahead of the download's handler in the same delivery.
    protocol->RegisterCallback(
        [&, first](const PacketPtr&) {
            std::call_once(*first, [&] {
                inFront.set_value();
                released.wait_for(std::chrono::seconds(5));
            });
        },
        [](const PacketPtr& p) { return p->MessageType == 0x09; });
    std::promise<void> delivered;
    auto deliveredFuture = delivered.get_future();
    bool deliveredInTime = false;
    IntervalHistoryCommand(*protocol).Get(
        40, 1, 15, [](const auto&) {},
        [&] {
            timingOut.set_value();
            deliveredInTime = deliveredFuture.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        });
    radio->Detach();
    auto& far = host->CrossCommunications();
    std::thread receiving([&] {
        far.Write(IntervalBlock(40, 0));
        delivered.set_value();
    });
    inFront.get_future().wait();
    protocol->Dispose();
    receiving.join();
    EXPECT_TRUE(deliveredInTime);
}

// Disposal ends a callback download as it fails every waiter: its time-out
// runs at once, and nothing of the caller's stays registered.
TEST_F(Link, DisposalTimesOutACallbackDownload) {
    const std::vector<std::function<void(ITransceiverProtocol&, std::function<void()>)>> downloads{
        [](ITransceiverProtocol& link, std::function<void()> onTimeout) {
            IntervalHistoryCommand(link).Get(
                40, 1, 15, [](const auto&) {}, std::move(onTimeout));
        },
        [](ITransceiverProtocol& link, std::function<void()> onTimeout) {
            DailyHistoryCommand(link).Get(
                40, 1, [](const auto&) {}, std::move(onTimeout));
        },
    };
    for (std::size_t i = 0; i < downloads.size(); ++i) {
        Open();
        int timeouts = 0;
        auto held = std::make_shared<int>(0);
        downloads[i](*protocol, [&timeouts, held] { ++timeouts; });
        radio->Detach();
        protocol->Dispose();
        EXPECT_EQ(timeouts, 1) << "download " << i;
        EXPECT_EQ(held.use_count(), 1) << "download " << i;
    }
}
