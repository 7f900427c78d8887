/*
 * Checks how named settings become channels: a name's Type, Host, Port, Identifier and Direction
 * entries decide what Create returns, or which error it throws. Tests fill an in-memory settings
 * provider, ask the factory for a name, and send bytes through the result to prove which end or
 * peer it reached. TCP cases run against a real loopback listener, with host lookup replaced by a
 * counter. The last test takes the same route through the container, where the instance name is
 * the settings prefix.
 */
#include "transport/factory/CachedCommunicationsFactory.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/ioc/Container.hpp"
#include "core/services/InlineSettingsProvider.hpp"
#include "support/core/PeerDeadline.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/tcp/TcpListeners.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Communication;
using Services::InlineSettingsProvider;

// A call that does not throw gives a text of its own, so a missing exception shows up as a
// readable mismatch with the expected message.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

class ChannelFactoryTest : public ::testing::Test {
protected:
    std::shared_ptr<InlineSettingsProvider> settings = std::make_shared<InlineSettingsProvider>();
    int lookups = 0;
    // Settings must be declared before the factory, whose initializer copies the pointer. The
    // lookup answers loopback for every name, so no test depends on a name server, and counts its
    // calls.
    CachedCommunicationsFactory factory{settings, [this](const std::string&) {
                                            ++lookups;
                                            return Tcp::IPAddress::Loopback();
                                        }};
};

TEST_F(ChannelFactoryTest, SameIdentifierWithOutInLowerCaseGivesThePartnerEnd) {
    settings->Add("A.Type", "InMemory").Add("A.Identifier", "pair-1").Add("A.Direction", "out");
    settings->Add("B.Type", "InMemory").Add("B.Identifier", "pair-1").Add("B.Direction", "in");
    // The entries were added after the factory was built: it reads them through the shared
    // provider when a channel is created.
    auto a = factory.Create("A");
    auto b = factory.Create("B");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    a->Write(std::vector<uint8_t>{1, 2, 3});
    std::array<uint8_t, 3> got{};
    ASSERT_EQ(b->Read(got, 0, got.size()), 3);
    EXPECT_EQ(got, (std::array<uint8_t, 3>{1, 2, 3}));
    b->Write(std::vector<uint8_t>{9});
    EXPECT_EQ(a->ReadByte(), 9);
    // Another factory of the process joins the same pair.
    CachedCommunicationsFactory other(settings);
    // The same object comes back, so ends are matched by identifier beyond one factory. A test
    // that needs a pair of its own needs its own identifier.
    EXPECT_EQ(other.Create("A"), a);
}

// The type is matched with its case, unlike the direction: "tcp" gives null even with a host and
// port present, and so does a name with no settings. Neither throws.
TEST_F(ChannelFactoryTest, UnknownOrMissingTypeGivesNoChannel) {
    settings->Add("T.Type", "tcp").Add("T.Host", "127.0.0.1").Add("T.Port", "1");
    EXPECT_EQ(factory.Create("T"), nullptr);
    EXPECT_EQ(factory.Create("Nothing"), nullptr);
}

TEST_F(ChannelFactoryTest, MissingSettingsMessages) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> Settings;
        std::string Message;
    };
    // Messages are compared whole, so these texts must follow the factory's letter for letter. A
    // port that is no number ("8o" ends in a letter) and an empty direction are both reported as
    // missing.
    const std::vector<Case> cases{
        {{{"P.Type", "Tcp"}, {"P.Port", "80"}}, "Unable to open Tcp connection because settings P.Host is missing"},
        {{{"P.Type", "Tcp"}, {"P.Host", "127.0.0.1"}},
         "Unable to open Tcp connection because setting P.Port is missing"},
        {{{"P.Type", "Tcp"}, {"P.Host", "127.0.0.1"}, {"P.Port", "8o"}},
         "Unable to open Tcp connection because setting P.Port is missing"},
        {{{"P.Type", "InMemory"}, {"P.Direction", "OUT"}},
         "Unable to open InMemory connection because setting P.Identifier is mising"},
        {{{"P.Type", "InMemory"}, {"P.Identifier", "x"}, {"P.Direction", ""}},
         "Unable to open InMemory connection because setting P.Direction is mising"},
    };
    for (const Case& c : cases) {
        // A fresh provider for each case, as all cases use the prefix P and entries left from one
        // would fill the gap the next one tests.
        auto s = std::make_shared<InlineSettingsProvider>();
        for (const auto& [key, value] : c.Settings) s->Add(key, value);
        CachedCommunicationsFactory f(s);
        EXPECT_EQ(ErrorOf([&] { f.Create("P"); }), c.Message);
    }
}

// A loopback listener that keeps the channels it accepts.
struct Listener {
    Testing::RecordingLog log;
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::shared_ptr<IRawCommunications>> accepted;
    // Port 0 lets the system pick a free port, which the test reads back from LocalEndPoint. The
    // listener is declared last so that it is destroyed first: its callback uses the log, mutex,
    // condition variable and list above.
    Tcp::TcpConnectionListener listener{"", 0, log, [this](std::shared_ptr<IRawCommunications> c) {
                                            std::lock_guard lock(mutex);
                                            accepted.push_back(std::move(c));
                                            cv.notify_all();
                                        }};
    std::shared_ptr<IRawCommunications> First() {
        // The predicate is checked before waiting, so a connection accepted earlier is not missed.
        // If none comes by the deadline the result is null, which the caller must check.
        std::unique_lock lock(mutex);
        cv.wait_for(lock, Testing::PeerDeadline, [&] { return !accepted.empty(); });
        return accepted.empty() ? nullptr : accepted[0];
    }
};

TEST_F(ChannelFactoryTest, NumericHostConnectsWithoutLookupAndNamesAreLookedUp) {
    Listener server;
    const std::string port = std::to_string(server.listener.LocalEndPoint().Port);
    settings->Add("N.Type", "Tcp").Add("N.Host", "127.0.0.1").Add("N.Port", port);
    settings->Add("H.Type", "Tcp").Add("H.Host", "meter-gateway").Add("H.Port", port);
    auto numeric = factory.Create("N");
    ASSERT_NE(numeric, nullptr);
    EXPECT_EQ(lookups, 0);
    numeric->Write(std::vector<uint8_t>{0x55});
    auto peer = server.First();
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->ReadByte(), 0x55);
    // The replaced lookup turns this name into loopback, so the connection reaches the same
    // listener, and the count rises from 0 to 1.
    EXPECT_NE(factory.Create("H"), nullptr);
    EXPECT_EQ(lookups, 1);
}

TEST(CommunicationConfigurationTest, NamedChannelsComeFromTheFactory) {
    auto settings = std::make_shared<InlineSettingsProvider>();
    // Direction "x" is neither in nor out, yet it is accepted and gives the end opposite to OUT.
    settings->Add("Left.Type", "InMemory").Add("Left.Identifier", "container-pair").Add("Left.Direction", "x");
    settings->Add("Right.Type", "InMemory").Add("Right.Identifier", "container-pair").Add("Right.Direction", "OUT");
    IocContainer::Container container([&](IocContainer::ConfigurationExpression& x) {
        x.ScanForConfiguration({&TransportConfigurations()});
        x.For<Services::ISettingsProvider>().Use<InlineSettingsProvider>(settings);
    });
    // Both requests must give one factory instance.
    EXPECT_EQ(container.GetInstance<ICommunicationFactory>(), container.GetInstance<ICommunicationFactory>());
    auto left = container.GetInstance<IRawCommunications>("Left");
    auto right = container.GetInstance<IRawCommunications>("Right");
    right->Write(std::vector<uint8_t>{7});
    EXPECT_EQ(left->ReadByte(), 7);
    // A name without settings resolves to null through the container too, instead of throwing.
    EXPECT_EQ(container.GetInstance<IRawCommunications>("Undescribed"), nullptr);
}

}  // namespace
