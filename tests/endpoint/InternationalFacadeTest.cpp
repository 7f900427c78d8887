// The international infrared facade against a simulated international
// endpoint on the in-memory channel pair: the Zel command set with the
// international status and interval history.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/services/EmptyProgressReporter.hpp"
#include "endpoint/international/InternationalStatus.hpp"
#include "endpoint/international/TeskarInternationalExtendedStatusCommand.hpp"
#include "endpoint/international/TeskarInternationalIRCommunications.hpp"
#include "sim/endpoint/SimulatedInternationalEndpoint.hpp"
#include "support/core/ManualClock.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/CrossOverRawCommunications.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Communication::Teskar;
using Varnok::Communication::CrossOverRawCommunications;
using Varnok::Communication::Teskar::International::TeskarInternationalExtendedStatusCommand;
using Varnok::Communication::Teskar::International::TeskarInternationalIRCommunications;
using Varnok::Ostrel::Communication::ConfiguredRawIRSerialCommunications;
using Varnok::Testing::ManualClock;
using Varnok::Testing::SimulatedInternationalEndpoint;
using Bytes = std::vector<uint8_t>;

// Joins the facade to a simulated endpoint in memory: the channel talks through host, and the
// endpoint sits at the other side of the same pair. The order of the members matters, because the
// channel's initializer uses clock and host, and members are destroyed in reverse, so the facade
// and the channel go before both.
class InternationalFacade : public ::testing::Test {
protected:
    void SetUp() override {
        endpoint.AttachTo(host->CrossCommunications());
        facade = std::make_unique<TeskarInternationalIRCommunications>(channel, clock);
    }

    ManualClock clock;
    std::shared_ptr<CrossOverRawCommunications> host = std::make_shared<CrossOverRawCommunications>();
    SimulatedInternationalEndpoint endpoint;
    std::shared_ptr<ConfiguredRawIRSerialCommunications> channel =
        std::make_shared<ConfiguredRawIRSerialCommunications>(host, nullptr, clock);
    std::unique_ptr<TeskarInternationalIRCommunications> facade;
};

TEST_F(InternationalFacade, ReadsTheEndpointAndItsInternationalStatus) {
    // The endpoint starts asleep to give the wakeup count below a meaning: three reads follow, and
    // a single wakeup must serve them all.
    endpoint.Zel().SetAsleep(true);
    endpoint.Zel().SetSerialNumber(0, 87654321);
    endpoint.Zel().SetReading(0, 4242);
    EXPECT_EQ(facade->GetSerialNumber(Unit::First), 87654321u);
    EXPECT_EQ(facade->GetCurrentReading(Unit::First), 4242u);
    EXPECT_EQ(facade->GetFirmwareVersion().ToString(), "3.1");
    EXPECT_EQ(endpoint.Zel().WakeupCount(), 1);

    // GetExtendedStatus returns a base pointer, so the cast is itself the check that the display
    // layout was chosen.
    auto status = std::dynamic_pointer_cast<XLCDInternationalExtendedStatus>(facade->GetExtendedStatus(Unit::First));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->UnitOfMeasure, InternationalUnitOfMeasure::Volume1l);
    EXPECT_EQ(status->Dials, std::optional<uint8_t>(5));

    // Changes one field of the status just read and writes it back. With the leak bit (0x20)
    // cleared, byte 0 must reach register 0x13 as 0x41, that is 0x40 and 0x01 still set.
    status->Leak = false;
    EXPECT_EQ(facade->SetExtendedStatus(*status, Unit::First), SetResponse::Ok);
    EXPECT_EQ(endpoint.Zel().Register(0x13, 0)[0], 0x41);

    // Index 1 is the second unit. Its byte 1 (0x21) leads to the encoder layout, so two units of
    // one endpoint can yield different status classes.
    endpoint.SetStatus(1, {0x02, 0x21, 0x00, 0x00, 0x0A, 0, 0, 0, 0, 0});
    auto qrv = std::dynamic_pointer_cast<QRVInternationalExtendedStatus>(facade->GetExtendedStatus(Unit::Second));
    ASSERT_NE(qrv, nullptr);
    EXPECT_EQ(qrv->EncoderProtocol, InternationalEncoderProtocol::OMS);
}

TEST_F(InternationalFacade, IntervalHistoryReadsUpToTheLastFirstGenerationBlock) {
    Services::EmptyProgressReporter reporter;
    // Passing -1 reads all 90 blocks. They are numbered from 0, so the last request names block 89
    // while the progress maximum is the count, 90.
    const auto all = facade->GetIntervalHistory(Unit::First, -1, 60, reporter);
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->size(), 90u);
    EXPECT_EQ(reporter.MaxProgress(), 90);
    EXPECT_EQ((*all)[89].ProfileInterval, 60);
    EXPECT_EQ(endpoint.Zel().RequestsOf(0x71).back().Body, (Bytes{0x00, 89}));

    // Drops the requests of the full read, so that the count below belongs to the short read
    // alone.
    endpoint.Zel().ClearRequests();
    const auto day = facade->GetIntervalHistory(Unit::First, 1, 60);
    ASSERT_TRUE(day.has_value());
    EXPECT_EQ(day->size(), 2u);
    EXPECT_EQ(endpoint.Zel().RequestsOf(0x01).size(), 1u);

    EXPECT_THROW(facade->GetIntervalHistory(Unit::First, 1, 0), ArgumentOutOfRangeException);
}

TEST_F(InternationalFacade, ACancelledHistoryReadReturnsNothing) {
    // Cancels itself once the reported progress reaches 2, so the read is already under way when
    // it stops. It depends on the facade calling SetProgress; SetCanceled has no effect here.
    class CancelAtOnce final : public Services::IProgressReporter {
    public:
        bool Canceled() const override { return progress_ >= 2; }
        void SetCanceled(bool) override {}
        int32_t Progress() const override { return progress_; }
        void SetProgress(int32_t value) override { progress_ = value; }
        int32_t MaxProgress() const override { return 0; }
        void SetMaxProgress(int32_t) override {}
        std::optional<std::string> ProgressText() const override { return std::nullopt; }
        void SetProgressText(std::optional<std::string>) override {}
        Services::ProgressStyle Style() const override { return Services::ProgressStyle::Blocks; }
        void SetStyle(Services::ProgressStyle) override {}

    private:
        int32_t progress_ = 0;
    } reporter;
    // A cancelled read gives no value at all, not the part collected so far.
    EXPECT_EQ(facade->GetIntervalHistory(Unit::First, -1, 60, reporter), std::nullopt);
}

TEST_F(InternationalFacade, ClearingTheHistoryPassesThroughSleepMode) {
    endpoint.Zel().SetOperatingMode(0);
    EXPECT_EQ(facade->ClearIntervalHistory(), SetResponse::Ok);
    // The whole list is compared, so an extra, missing or swapped mode change fails the test.
    EXPECT_EQ(endpoint.Zel().ModeChanges(), (std::vector<uint8_t>{0, 2}));
}

TEST(InternationalExtendedStatusCommand, ParsesOnlyTheInternationalLayouts) {
    CrossOverRawCommunications unused;
    TeskarInternationalExtendedStatusCommand command(unused);
    EXPECT_THROW(command.Parse(Bytes(9, 0)), ArgumentException);
    // Byte 1 is 0x07, which has no layout here. typeid looks at the object's dynamic type, so any
    // derived status would fail the comparison.
    const auto plain = command.Parse(Bytes{0, 0x07, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(typeid(*plain), typeid(Status));
}

}  // namespace
