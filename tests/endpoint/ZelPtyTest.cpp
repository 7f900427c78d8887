// The Zel facade through the real serial channel, opened by name on the
// slave side of a pseudo-terminal, with the simulated endpoint on the master.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/DateTimeExtensions.hpp"
#include "core/services/EmptyProgressReporter.hpp"
#include "endpoint/zel/TeskarZelIRCommunications.hpp"
#include "sim/core/Pty.hpp"
#include "sim/endpoint/SimulatedZelEndpoint.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/PeerDeadline.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Communication::Teskar;
using Varnok::Communication::Serial::Parity;
using Varnok::Communication::Serial::StopBits;
using Varnok::Communication::Teskar::Zel::TeskarZelIRCommunications;
using Varnok::Ostrel::Communication::ConfiguredRawIRSerialCommunications;
using Varnok::Testing::ManualClock;
using Varnok::Testing::Pty;
using Varnok::Testing::SimulatedZelEndpoint;
using Bytes = std::vector<uint8_t>;

// Each test runs against its own pseudo-terminal: the endpoint serves the pair directly, while the
// facade reaches it through a channel that opens the slave by name. The fixture, the channel and
// the facade all use one manual clock.
class ZelOverPty : public ::testing::Test {
protected:
    void SetUp() override {
        // Reads may wait for the device thread; every pause is on the clock.
        clock.SetRealGrace(Testing::PeerDeadline);
        // The endpoint sleeps before it starts serving, so the first facade call in a test has to
        // wake it.
        endpoint.SetAsleep(true);
        endpoint.Serve(pty);
        auto channel = std::make_shared<ConfiguredRawIRSerialCommunications>(pty.SlaveName(), 9600, Parity::None, 8,
                                                                             StopBits::One, false, nullptr, clock);
        facade = std::make_unique<TeskarZelIRCommunications>(channel, clock);
    }
    void TearDown() override {
        // The facade is disposed while the endpoint is still attached, so its shutdown never runs
        // against a detached peer.
        facade->Dispose();
        endpoint.Detach();
    }

    // Members are destroyed in reverse order, so the pty and the clock handed to the channel
    // outlive the facade.
    Pty pty;
    ManualClock clock;
    SimulatedZelEndpoint endpoint;
    std::unique_ptr<TeskarZelIRCommunications> facade;
};

TEST_F(ZelOverPty, WakesTheEndpointAndReadsItsIdentityAndReading) {
    endpoint.SetSerialNumber(1, 12345678);
    endpoint.SetReading(1, 5551212);
    endpoint.SetFirmwareVersion(2, 13, 0);
    // The simulator counts units from zero, so its index 1 is Unit::Second here. Only this first
    // call finds the endpoint asleep.
    EXPECT_EQ(facade->GetSerialNumber(Unit::Second), 12345678u);
    EXPECT_EQ(facade->GetCurrentReading(Unit::Second), 5551212u);
    EXPECT_EQ(facade->GetFirmwareVersion().ToString(), "2.13");
    // However the 1001-byte burst is split on the way, it counts once.
    EXPECT_EQ(endpoint.WakeupCount(), 1);
}

TEST_F(ZelOverPty, DownloadsIntervalHistoryBlockByBlock) {
    Bytes block = {0x10, 0x0E, 0x00, 0x00};     // 3600 s after the device epoch
    const Bytes first{0x40, 0xE2, 0x01, 0x00};  // 123456
    block.insert(block.end(), first.begin(), first.end());
    // Eight bytes carry the time and the first reading; the other 69 stay 0xFF.
    block.resize(77, 0xFF);
    endpoint.SetIntervalBlock(1, 0, 1, block);

    Services::EmptyProgressReporter reporter;
    const auto blocks = facade->GetIntervalHistory(Unit::First, 1, 60, reporter);
    // A missing result must stop the test here, because the lines below dereference it.
    ASSERT_TRUE(blocks.has_value());
    ASSERT_EQ(blocks->size(), 2u);
    EXPECT_EQ(reporter.Progress(), 2);
    // The loaded block comes back at index 1; the one before it holds no valid first reading.
    EXPECT_FALSE((*blocks)[0].Reads()[0].Valid);
    EXPECT_EQ((*blocks)[1].Reads()[0].FullReading, 123456u);
    EXPECT_EQ((*blocks)[1].Reads()[0].ReadingDate, DateTimeExtensions::FromVarnokTime(3600));
    // Two blocks cost exactly two requests, so none was repeated.
    EXPECT_EQ(endpoint.RequestsOf(0x71).size(), 2u);
}

}  // namespace
