#include "transport/tcp/TcpCommunications.hpp"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/core/PeerDeadline.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/tcp/TcpListeners.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Communication;
using namespace Varnok::Communication::Tcp;

// An upper bound for a loopback exchange, never waited out when things work.
constexpr auto Bound = Varnok::Testing::PeerDeadline;

// A loopback listener that collects the server ends of accepted connections.
class Server {
public:
    Server() : listener_("", 0, log_, [this](std::shared_ptr<IRawCommunications> c) { Accepted(std::move(c)); }) {}

    IPEndPoint EndPoint() const { return listener_.LocalEndPoint(); }
    std::shared_ptr<IRawCommunications> Next() {
        std::unique_lock lock(mutex_);
        if (!cv_.wait_for(lock, Bound, [&] { return taken_ < accepted_.size(); })) return nullptr;
        return accepted_[taken_++];
    }
    Testing::RecordingLog& Log() { return log_; }
    std::function<void()> BeforeAccept;

private:
    void Accepted(std::shared_ptr<IRawCommunications> channel) {
        if (BeforeAccept) BeforeAccept();
        std::lock_guard lock(mutex_);
        accepted_.push_back(std::move(channel));
        cv_.notify_all();
    }
    Testing::RecordingLog log_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::shared_ptr<IRawCommunications>> accepted_;
    std::size_t taken_ = 0;
    TcpConnectionListener listener_;
};

std::vector<uint8_t> ReadExactly(IRawCommunications& channel, std::size_t count) {
    std::vector<uint8_t> bytes(count);
    std::size_t got = 0;
    while (got < count) {
        const int32_t n = channel.Read(bytes, got, count - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// A client and the server end it was accepted as.
struct Connection {
    Server server;
    TcpCommunications client{server.EndPoint()};
    std::shared_ptr<IRawCommunications> peer = server.Next();
};

// Counts a channel's ConnectionClosed events and tells when the first came.
struct ClosedWatch {
    explicit ClosedWatch(IRawCommunications& channel) {
        channel.AddConnectionClosed([this](IRawCommunications&) {
            if (++count == 1) first.set_value();
        });
    }
    bool Raised() { return first.get_future().wait_for(Bound) == std::future_status::ready; }
    std::atomic<int> count{0};
    std::promise<void> first;
};

TEST(TcpCommunicationsTest, ExchangesBytesBothWaysWithALoopbackListener) {
    Server server;
    EXPECT_EQ(server.EndPoint().Address.ToString(), "127.0.0.1");
    TcpCommunications client(server.EndPoint());
    auto peer = server.Next();
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(client.Address(), server.EndPoint().ToString());

    const std::vector<uint8_t> request{0x02, 0x10, 0xFF, 0x00};
    client.Write(request);
    EXPECT_EQ(ReadExactly(*peer, request.size()), request);
    peer->Write(std::vector<uint8_t>{0xAB, 0xCD});
    EXPECT_EQ(client.ReadByte(), 0xAB);
    EXPECT_EQ(client.ReadByte(), 0xCD);
}

TEST(TcpCommunicationsTest, PeerThatClosesRaisesConnectionClosedOnceAndEndsReads) {
    Connection c;
    ASSERT_NE(c.peer, nullptr);
    ClosedWatch closed(c.client);
    c.peer->Write(std::vector<uint8_t>{0x42});
    c.peer->Dispose();
    // A blocking read returns the byte that came before the close, then the end.
    EXPECT_EQ(c.client.ReadByte(), 0x42);
    EXPECT_EQ(c.client.ReadByte(), -1);
    std::array<uint8_t, 4> buffer{};
    EXPECT_EQ(c.client.Read(buffer, 0, buffer.size()), 0);
    ASSERT_TRUE(closed.Raised());
    EXPECT_EQ(closed.count.load(), 1);
}

TEST(TcpCommunicationsTest, DataReceivedHandlerTakesTheBytesInsteadOfRead) {
    Server server;
    TcpCommunications client(server.EndPoint());
    auto peer = server.Next();
    ASSERT_NE(peer, nullptr);
    std::promise<std::vector<uint8_t>> delivered;
    auto token = peer->AddDataReceived([&](IRawCommunications& sender, const DataReceivedEventArgs& e) {
        EXPECT_EQ(&sender, peer.get());
        delivered.set_value(e.Value);
    });
    client.Write(std::vector<uint8_t>{1, 2, 3});
    auto future = delivered.get_future();
    ASSERT_EQ(future.wait_for(Bound), std::future_status::ready);
    EXPECT_EQ(future.get(), (std::vector<uint8_t>{1, 2, 3}));
    peer->RemoveDataReceived(token);
    // Without a handler the bytes wait for Read again.
    client.Write(std::vector<uint8_t>{4});
    EXPECT_EQ(peer->ReadByte(), 4);
}

TEST(TcpCommunicationsTest, ThrowingDataReceivedHandlerEndsTheConnectionNotTheProcess) {
    Connection c;
    ASSERT_NE(c.peer, nullptr);
    std::atomic<int> blocks{0};
    c.peer->AddDataReceived([&](IRawCommunications&, const DataReceivedEventArgs&) {
        ++blocks;
        throw Exception("handler failed");
    });
    ClosedWatch closed(*c.peer);
    c.client.Write(std::vector<uint8_t>{1, 2, 3});
    ASSERT_TRUE(closed.Raised());
    // The connection is over for both ends: nothing more is received or handed on.
    EXPECT_EQ(c.client.ReadByte(), -1);
    try {
        c.client.Write(std::vector<uint8_t>{4});
    } catch (const SocketException&) {
    }
    EXPECT_EQ(c.peer->ReadByte(), -1);
    EXPECT_EQ(blocks.load(), 1);
    EXPECT_EQ(closed.count.load(), 1);
}

TEST(TcpCommunicationsTest, ThrowingConnectionClosedHandlerIsContained) {
    Connection c;
    ASSERT_NE(c.peer, nullptr);
    std::promise<void> called;
    c.client.AddConnectionClosed([&](IRawCommunications&) {
        called.set_value();
        throw Exception("handler failed");
    });
    c.peer->Dispose();
    ASSERT_EQ(called.get_future().wait_for(Bound), std::future_status::ready);
    EXPECT_EQ(c.client.ReadByte(), -1);
    c.client.Dispose();
    EXPECT_TRUE(c.client.Disposed());
}

TEST(TcpCommunicationsTest, ListenerAcceptsSeveralClientsAndSurvivesAFailingCallback) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::optional<std::string> logged;  // the error attached to the log entry
    };
    const Case cases[] = {
        {"an error", [] { throw Exception("callback failed"); }, "callback failed"},
        {"anything else", [] { throw 42; }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Server server;
        std::atomic<int> calls{0};
        server.BeforeAccept = [&] {
            if (++calls == 1) c.fail();
        };
        std::vector<std::unique_ptr<TcpCommunications>> clients;
        for (int i = 0; i < 4; ++i) clients.push_back(std::make_unique<TcpCommunications>(server.EndPoint()));
        for (int i = 1; i < 4; ++i) {
            auto peer = server.Next();
            ASSERT_NE(peer, nullptr);
            peer->Write(std::vector<uint8_t>{static_cast<uint8_t>(i)});
        }
        EXPECT_EQ(calls.load(), 4);
        const auto entries = server.Log().Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].Level, Services::Model::LogLevel::Error);
        EXPECT_EQ(entries[0].Text, "Unable to accept new client");
        EXPECT_EQ(entries[0].Exception, c.logged);
    }
}

// The channel is then destroyed on its own receive thread, which cannot wait
// for itself; what that thread still runs must not touch the channel (the
// sanitizers see to that), nor hand the gone channel to another handler.
TEST(TcpCommunicationsTest, AHandlerMayDropTheLastReferenceToItsOwnChannel) {
    struct Sentinel {
        std::promise<void> released;
        ~Sentinel() { released.set_value(); }
    };
    struct Case {
        const char* name;
        bool onClose;  // dropped by a ConnectionClosed handler, else by a DataReceived one
        bool another;  // a second handler follows the one that drops it
    };
    const Case cases[] = {
        {"data received", false, false},
        {"data received, before another handler", false, true},
        {"connection closed, before another handler", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Server server;
        auto sentinel = std::make_shared<Sentinel>();
        auto released = sentinel->released.get_future();
        auto holder = std::make_shared<std::shared_ptr<TcpCommunications>>(
            std::make_shared<TcpCommunications>(server.EndPoint()));
        auto peer = server.Next();
        ASSERT_NE(peer, nullptr);
        auto later = std::make_shared<std::atomic<int>>(0);
        const auto count = [later](IRawCommunications& sender) {
            (void)sender.Address();
            ++*later;
        };
        auto& channel = **holder;
        if (c.onClose) {
            channel.AddConnectionClosed([holder, sentinel](IRawCommunications&) { holder->reset(); });
            if (c.another) channel.AddConnectionClosed(count);
        } else {
            channel.AddDataReceived(
                [holder, sentinel](IRawCommunications&, const DataReceivedEventArgs&) { holder->reset(); });
            if (c.another)
                channel.AddDataReceived(
                    [count](IRawCommunications& sender, const DataReceivedEventArgs&) { count(sender); });
        }
        std::weak_ptr<TcpCommunications> watched = *holder;
        holder.reset();
        sentinel.reset();

        if (c.onClose)
            peer->Dispose();
        else
            peer->Write(std::vector<uint8_t>{0x7E});
        ASSERT_EQ(released.wait_for(Bound), std::future_status::ready);
        EXPECT_TRUE(watched.expired());
        EXPECT_EQ(later->load(), 0);
    }
}

// Whether the thread sleeps in the kernel, as one blocked on a join does.
bool Asleep(long tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto name = text.rfind(')');
    return name != std::string::npos && name + 2 < text.size() && text[name + 2] == 'S';
}

// A handler disposes its channel on the receive thread, which cannot wait for
// itself, and runs on; meanwhile the owner destroys the channel on its own
// thread: the destructor returns only once that handler has, so that what the
// handler uses of the owner's may go with it.
TEST(TcpCommunicationsTest, DestructionWaitsForAHandlerInFlightOnTheReceiveThread) {
    Server server;
    auto channel = std::make_unique<TcpCommunications>(server.EndPoint());
    auto peer = server.Next();
    ASSERT_NE(peer, nullptr);
    std::promise<void> entered;
    std::atomic<long> owner{0};
    std::atomic<bool> ownerReturned{false};
    std::atomic<bool> handlerReturned{false};
    channel->AddDataReceived([&](IRawCommunications& sender, const DataReceivedEventArgs&) {
        sender.Dispose();
        entered.set_value();
        // On until the owner is blocked in the destructor, or has come back from it.
        const auto deadline = std::chrono::steady_clock::now() + Bound;
        while (!ownerReturned && !(owner != 0 && Asleep(owner)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        handlerReturned = true;
    });
    peer->Write(std::vector<uint8_t>{0x7E});
    ASSERT_EQ(entered.get_future().wait_for(Bound), std::future_status::ready);
    bool handlerDoneFirst = false;
    std::thread ending([&] {
        owner = static_cast<long>(::syscall(SYS_gettid));
        channel.reset();
        handlerDoneFirst = handlerReturned;
        ownerReturned = true;
    });
    ending.join();
    EXPECT_TRUE(handlerDoneFirst);
}

// The accept thread then runs on after its listener is gone: it must touch
// nothing of it, and let go of the callback once it ends.
TEST(TcpCommunicationsTest, AnAcceptCallbackMayDestroyItsOwnListener) {
    struct Sentinel {
        std::promise<void> released;
        ~Sentinel() { released.set_value(); }
    };
    using Holder = std::shared_ptr<std::shared_ptr<void>>;
    struct Case {
        const char* name;
        // Starts a listener whose callback runs `accepted`, and gives its end point.
        std::function<IPEndPoint(Holder, Testing::RecordingLog&, std::function<void()>)> listen;
    };
    const Case cases[] = {
        {"connection listener",
         [](Holder holder, Testing::RecordingLog& log, std::function<void()> accepted) {
             auto listener = std::make_shared<TcpConnectionListener>(
                 "", 0, log, [accepted](std::shared_ptr<IRawCommunications>) { accepted(); });
             *holder = listener;
             return listener->LocalEndPoint();
         }},
        {"client listener",
         [](Holder holder, Testing::RecordingLog& log, std::function<void()> accepted) {
             auto listener = std::make_shared<TcpClientListener>("", 0, log, [accepted](Socket) { accepted(); });
             *holder = listener;
             return listener->LocalEndPoint();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::RecordingLog log;
        auto sentinel = std::make_shared<Sentinel>();
        auto released = sentinel->released.get_future();
        auto holder = std::make_shared<std::shared_ptr<void>>();
        const auto endpoint = c.listen(holder, log, [holder, sentinel] { holder->reset(); });
        holder.reset();
        sentinel.reset();

        TcpCommunications client(endpoint);
        ASSERT_EQ(released.wait_for(Bound), std::future_status::ready);
        EXPECT_THROW(TcpCommunications{endpoint}, SocketException);
        EXPECT_TRUE(log.Entries().empty());
    }
}

TEST(TcpCommunicationsTest, WriteAfterDisposeFails) {
    Server server;
    TcpCommunications client(server.EndPoint());
    client.Dispose();
    client.Dispose();
    EXPECT_THROW(client.Write(std::vector<uint8_t>{1}), ObjectDisposedException);
    EXPECT_EQ(client.ReadByte(), -1);
}

TEST(TcpClientListenerTest, HandsOverConnectedSocketsOnLoopback) {
    Testing::RecordingLog log;
    std::promise<IPEndPoint> peer;
    TcpClientListener listener("", 0, log, [&](Socket client) { peer.set_value(client.RemoteEndPoint()); });
    EXPECT_EQ(listener.LocalEndPoint().Address.ToString(), "127.0.0.1");
    TcpCommunications client(listener.LocalEndPoint());
    auto future = peer.get_future();
    ASSERT_EQ(future.wait_for(Bound), std::future_status::ready);
    EXPECT_EQ(future.get().Address.ToString(), "127.0.0.1");
}

}  // namespace
