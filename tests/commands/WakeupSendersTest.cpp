// The three wake-ups of detection read their answers from the arrival events:
// a silent line costs each 2000 ms of the clock and never a read time-out, on
// every carrier, the real serial channel included; and over that channel each
// still hears its device when it runs inside an exchange that holds the lock
// (the channel waking the device before a request's write).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "commands/wakeup/AutoSensingWakeupSender.hpp"
#include "endpoint/vor/TeskarVorWakeUpSender.hpp"
#include "sim/core/Pty.hpp"
#include "sim/endpoint/SimulatedVorEndpoint.hpp"
#include "sim/endpoint/SimulatedZelEndpoint.hpp"
#include "sim/transport/FakeChannel.hpp"
#include "sim/transport/SimulatedLcdRegister.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/PeerDeadline.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/CrossOverRawCommunications.hpp"
#include "transport/register/LCDWakeUpSender.hpp"

namespace Varnok::Testing {
namespace {

using Communication::IWakeupSender;
using Communication::Serial::Parity;
using Communication::Serial::StopBits;
using Ostrel::Communication::ConfiguredRawIRSerialCommunications;

constexpr std::int64_t Window = 2000;

struct Sender {
    const char* name;
    std::function<std::unique_ptr<IWakeupSender>(ManualClock&)> make;
};

const std::vector<Sender>& Senders() {
    static const std::vector<Sender> senders{
        {"auto", [](ManualClock& clock) { return std::make_unique<Ostrel::Commands::AutoSensingWakeupSender>(clock); }},
        {"vor",
         [](ManualClock& clock) {
             return std::make_unique<Communication::Teskar::Vor::TeskarVorWakeUpSender>(
                 SimulatedVorEndpoint::HostSettings(), clock);
         }},
        {"drissellcd",
         [](ManualClock& clock) { return std::make_unique<Communication::LCDRegister::IR::LCDWakeUpSender>(clock); }},
    };
    return senders;
}

std::unique_ptr<ConfiguredRawIRSerialCommunications> SerialChannel(Pty& pty, ManualClock& clock) {
    return std::make_unique<ConfiguredRawIRSerialCommunications>(pty.SlaveName(), 9600, Parity::None, 8, StopBits::One,
                                                                 false, nullptr, clock);
}

// How much of the clock one wake-up takes, with its answer.
struct Run {
    bool awake;
    std::int64_t elapsed;
};

Run WakeUp(IWakeupSender& sender, Communication::IRawCommunications& channel, ManualClock& clock) {
    const auto start = clock.NowMilliseconds();
    const bool awake = sender.Wakeup(channel);
    return {awake, clock.NowMilliseconds() - start};
}

TEST(WakeupSenders, ASilentLineIsFalseAfterTwoSecondsOnTheInMemoryPairAndAScriptedChannel) {
    for (const auto& s : Senders()) {
        SCOPED_TRACE(s.name);
        ManualClock clock;
        const auto sender = s.make(clock);
        Communication::CrossOverRawCommunications pair;
        const auto onPair = WakeUp(*sender, pair, clock);
        EXPECT_FALSE(onPair.awake);
        EXPECT_EQ(onPair.elapsed, Window);

        // Its reads would raise a time-out at once; the wake-up never makes one.
        FakeChannel fake;
        const auto onFake = WakeUp(*sender, fake, clock);
        EXPECT_FALSE(onFake.awake);
        EXPECT_EQ(onFake.elapsed, Window);
        EXPECT_EQ(fake.Writes().size(), 1u);
    }
}

TEST(WakeupSenders, NothingBehindTheSerialPortIsFalseWithoutWaitingItsReadTimeOut) {
    Pty pty;
    ManualClock clock;
    const auto channel = SerialChannel(pty, clock);
    for (const auto& s : Senders()) {
        SCOPED_TRACE(s.name);
        const auto run = WakeUp(*s.make(clock), *channel, clock);
        EXPECT_FALSE(run.awake);
        // The port's own reads wait 15000 ms of this clock when nothing comes.
        EXPECT_EQ(run.elapsed, Window);
        EXPECT_LT(run.elapsed, ConfiguredRawIRSerialCommunications::ReadTimeoutMilliseconds);
    }
}

TEST(WakeupSenders, OverTheSerialPortEachHearsItsDeviceAlsoInsideAnExchange) {
    struct Device {
        std::function<void(Pty&)> serve;
        std::function<void()> detach;
    };
    SimulatedZelEndpoint zel;
    SimulatedVorEndpoint vor(SimulatedVorEndpoint::TestSignOnWord, SimulatedVorEndpoint::TestMasterKeyText());
    SimulatedLcdRegister lcd;
    const std::vector<Device> devices{
        {[&](Pty& pty) { zel.Serve(pty); }, [&] { zel.Detach(); }},
        {[&](Pty& pty) { vor.Serve(pty); }, [&] { vor.Detach(); }},
        {[&](Pty& pty) { lcd.Serve(pty); }, [&] { lcd.Detach(); }},
    };
    for (std::size_t i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE(Senders()[i].name);
        ManualClock clock;
        clock.SetRealGrace(Testing::PeerDeadline);  // the device answers on a thread of its own
        Pty pty;
        devices[i].serve(pty);
        const auto channel = SerialChannel(pty, clock);
        const auto sender = Senders()[i].make(clock);
        EXPECT_TRUE(sender->Wakeup(*channel));
        {
            std::lock_guard<Varnok::Locker> exchange(channel->Locker());
            EXPECT_TRUE(sender->Wakeup(*channel));
        }
        devices[i].detach();
    }
    EXPECT_EQ(zel.WakeupCount(), 2);
    EXPECT_EQ(vor.SignOnCount(), 2);
    EXPECT_EQ(lcd.Register().WakeupCount(), 2);
}

}  // namespace
}  // namespace Varnok::Testing
