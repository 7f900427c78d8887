// The Vor facade through the real serial channel, opened by name on the
// slave side of a pseudo-terminal, with the simulated endpoint on the master.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/services/FixedTimeProvider.hpp"
#include "endpoint/vor/TeskarVorIRCommunications.hpp"
#include "sim/core/Pty.hpp"
#include "sim/endpoint/SimulatedVorEndpoint.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/PeerDeadline.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Communication::Teskar;
using Varnok::Communication::Serial::Parity;
using Varnok::Communication::Serial::StopBits;
using Varnok::Communication::Teskar::Vor::TeskarVorIRCommunications;
using Varnok::Communication::Teskar::Vor::VorProfileReadStatus;
using Varnok::Ostrel::Communication::ConfiguredRawIRSerialCommunications;
using Varnok::Testing::ManualClock;
using Varnok::Testing::Pty;
using Varnok::Testing::SimulatedVorEndpoint;

// Each test gets a fresh pseudo-terminal with the simulated endpoint serving it before the facade
// is built over the slave side. The fixed time of 12:00 UTC keeps anything derived from the
// current time the same on every run.
class VorOverPty : public ::testing::Test {
protected:
    void SetUp() override {
        clock.SetRealGrace(Testing::PeerDeadline);
        auto settings = SimulatedVorEndpoint::HostSettings();
        endpoint.Serve(pty);
        auto channel = std::make_shared<ConfiguredRawIRSerialCommunications>(pty.SlaveName(), 9600, Parity::None, 8,
                                                                             StopBits::One, false, nullptr, clock);
        facade = std::make_unique<TeskarVorIRCommunications>(
            channel, settings, clock,
            std::make_shared<Services::FixedTimeProvider>(DateTime(2026, 3, 1, 12, 0, 0, 0, DateTimeKind::Utc)));
    }
    // The host side is disposed of first, while the endpoint is still attached to answer or drain
    // whatever closing sends.
    void TearDown() override {
        facade->Dispose();
        endpoint.Detach();
    }

    // Members are destroyed in reverse order, so the facade goes before the clock its channel was
    // given, and the terminal goes last.
    Pty pty;
    ManualClock clock;
    SimulatedVorEndpoint endpoint{"QWERTY", SimulatedVorEndpoint::TestMasterKeyText()};
    std::unique_ptr<TeskarVorIRCommunications> facade;
};

TEST_F(VorOverPty, SignsOnAndReadsIdentityAndMemory) {
    endpoint.SetSerialField(1'234'567);
    // The four bytes are low byte first: 0x000F4240 is the roll-over of 1,000,000 expected below.
    endpoint.SetMemory(0x027C, {0x40, 0x42, 0x0F, 0x00});
    // For this type the serial number is the stored field plus 70,000,000.
    EXPECT_EQ(facade->GetSerialNumber(EndpointType::QXN), 71'234'567u);
    EXPECT_EQ(facade->GetReadingRollover(), 1'000'000u);
    facade->SetReadingRatioNumerator(4);
    EXPECT_EQ(endpoint.Memory(0x027A, 1), std::vector<uint8_t>{4});
    // Two reads and a write have run by now, yet one wake-up and one sign-on served them all, so
    // the session is kept between calls.
    EXPECT_EQ(endpoint.WakeupCount(), 1);
    EXPECT_EQ(endpoint.SignOnCount(), 1);
}

TEST_F(VorOverPty, AProfileDownloadRepairsACorruptedFrame) {
    std::vector<std::optional<uint32_t>> reads;
    // Read 1 is the newest: it gets 9,999, and read 90 gets 9,910. The download returns them the
    // other way round, oldest first.
    for (uint32_t n = 1; n <= 90; ++n) reads.push_back(10'000u - n);
    endpoint.SetProfile(reads);
    endpoint.FailProfileFrame(1, SimulatedVorEndpoint::ProfileFault::Corrupt);
    const auto result = facade->GetProfileReads(-1, 60, 1'000'000);
    // Complete, with all 90 reads present, shows that the damaged frame was fetched again and not
    // left as a gap.
    EXPECT_EQ(result.Status, VorProfileReadStatus::Complete);
    ASSERT_EQ(result.Reads.size(), 90u);
    EXPECT_EQ(result.Reads.front().FullReading, 9'910u);
    EXPECT_EQ(result.Reads.back().FullReading, 9'999u);
    // The first download's three frames and the repaired one.
    EXPECT_EQ(endpoint.ProfileFramesSent(), 4u);
}

}  // namespace
