/*
 * Drives the radio facade through a real transceiver protocol whose far end is a simulated
 * transceiver. A request travels from the facade through the protocol to the simulator, whose
 * responder, Answer, picks canned frames by command type; the facade must then pick out the reply
 * with the right source and type. The tests cover the blocking, callback and future forms of the
 * calls, with silence, refusal and disposal. Time comes from a manual clock, so a timeout happens
 * when a test advances the clock and then pushes a packet.
 */
#include <gtest/gtest.h>

#include "core/services/EmptyProgressReporter.hpp"
#include "endpoint/radio/TeskarZelRFCommunications.hpp"
#include "sim/endpoint/SimulatedTransceiver.hpp"
#include "support/core/ManualClock.hpp"

using namespace Varnok;
using namespace Varnok::Communication;
using namespace Varnok::Communication::Teskar;
using namespace Varnok::Communication::Teskar::Zel::RF;
using Varnok::Testing::ManualClock;
using Varnok::Testing::SimulatedTransceiver;
using Frames = std::vector<std::vector<uint8_t>>;

namespace {

// The facade over a link to a simulated transceiver with an endpoint in range.
struct RadioFacade : ::testing::Test {
    // Equal to 0x28, the value to look for in the expected frame bytes.
    static constexpr uint32_t Serial = 40;
    ManualClock clock;
    std::unique_ptr<SimulatedTransceiver> radio;
    std::unique_ptr<TeskarZelRFCommunications> facade;

    RadioFacade() {
        auto end = std::make_unique<CrossOverRawCommunications>();
        // Taken before end is moved into the protocol, because end is null afterwards. The move
        // hands over the pointer and leaves the object in place, so the reference still holds for
        // the transceiver.
        auto& far = end->CrossCommunications();
        facade = std::make_unique<TeskarZelRFCommunications>(TransceiverProtocol::Create(std::move(end), clock));
        radio = std::make_unique<SimulatedTransceiver>(far);
        radio->SetResponder([](const SimulatedTransceiver::TCommand& c) { return Answer(c); });
    }
    ~RadioFacade() override {
        // The transceiver is attached to the channel handed to the facade, so it lets go before
        // the facade is destroyed. One test has already detached it by then, so Detach must bear a
        // second call.
        radio->Detach();
        facade.reset();
    }
    static std::vector<uint8_t> Reply(uint32_t source, uint8_t type, std::vector<uint8_t> payload) {
        return SimulatedTransceiver::ZelFrame(source, type, payload);
    }
    // A stranger's reply of the same type comes first each time.
    static Frames Answer(const SimulatedTransceiver::TCommand& c) {
        switch (c.Type) {
            // Two decoys come before the real answer: the right type from serial 41, and the right
            // serial with type 0x3D. A result of 5 therefore shows that both source and type are
            // checked.
            case 0x2E: return {Reply(c.Serial + 1, 0x3C, {9}), Reply(c.Serial, 0x3D, {8}), Reply(c.Serial, 0x3C, {5})};
            case 0x2F: return {Reply(c.Serial, 0x3C, {c.Payload.back()})};
            case 0x27: return {Reply(c.Serial, 0x29, c.Payload)};
            case 0x23:
                return {Reply(c.Serial + 1, 0x18, std::vector<uint8_t>(22)),
                        Reply(c.Serial, 0x18, std::vector<uint8_t>(22))};
            case 0x2A: return {Reply(c.Serial, 0x07, c.Payload), Reply(c.Serial, 0x37, c.Payload)};
            case 0x40:
                // Gateway numbers start eight bytes apart, low byte first: 0x2A, then 0x07 and 1
                // for 0x107. The zeros that follow must not show up as a further gateway.
                return {Reply(c.Serial, 0x42,
                              {0x2A, 0, 0, 0, 0, 0, 0, 0, 0x07, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})};
            case 0x24: {
                Frames blocks;
                for (uint8_t n = 0; n < 5; ++n) {
                    std::vector<uint8_t> payload(78);
                    // The first payload byte is the block number. Block 1 is sent twice, so six
                    // frames arrive for five blocks.
                    payload[0] = n;
                    blocks.push_back(Reply(c.Serial, 0x09, payload));
                    if (n == 1) blocks.push_back(blocks.back());
                }
                return blocks;
            }
            // No reply at all, which is how the tests get a silent endpoint for the other
            // commands.
            default: return {};
        }
    }
};

}  // namespace

TEST_F(RadioFacade, BlockingFormsSendTheirFrameAndTakeOnlyTheirEndpointsReply) {
    EXPECT_EQ(facade->GetCalibration(Serial), 5);
    // The third byte, 0x0D, counts the 13 bytes from the serial (0x28) up to the last two bytes of
    // the frame. The command type 0x2E stands at index 11.
    EXPECT_EQ(radio->Received().back(),
              (std::vector<uint8_t>{0x54, 0x00, 0x0D, 0x28, 0, 0, 0, 0, 0, 0, 0, 0x2E, 0, 0, 0, 0, 0xB7, 0x0D}));
    EXPECT_EQ(facade->SetCalibration(Serial, 7), 7);
    EXPECT_TRUE(facade->GetExtendedStatus(Serial));
    EXPECT_EQ(facade->Ping(Serial), (std::vector<uint32_t>{0x2A, 0x107}));

    std::vector<uint8_t> gen2{0, 0, 0, 0, 1, 2, 3, 4, 5};
    IO::MemoryStream stream(gen2);
    const Zel::Model::FixedConfiguration configuration(stream, true);
    const auto written = facade->SetFixedConfiguration(Serial, configuration);
    const auto sent = radio->Received().back();
    EXPECT_EQ(sent[2], 0x12);
    EXPECT_EQ(sent[11], 0x2A);
    ASSERT_TRUE(written);  // the 07 reply before it was not taken
    EXPECT_TRUE(written->IsGen2());
    EXPECT_EQ(written->ToArray(), configuration.ToArray());
}

TEST_F(RadioFacade, NothingWhenTheEndpointIsSilentAndATimeOutWhenTheTransceiverIs) {
    EXPECT_EQ(facade->GetVersion(Serial), std::nullopt);
    EXPECT_EQ(facade->GetGPSCoordinates(Serial), std::nullopt);
    EXPECT_EQ(facade->GetMobileConfiguration(Serial), nullptr);
    // With -1 the transceiver itself stays silent, which is an exception and not an empty result.
    // Acknowledging with 4 is a refusal and has its own exception type.
    radio->SetAcknowledgement(-1);
    EXPECT_THROW(facade->GetCalibration(Serial), TimeoutException);
    radio->SetAcknowledgement(4);
    EXPECT_THROW(facade->GetCalibration(Serial), TransceiverRefusedException);
}

TEST_F(RadioFacade, CallbackFormsAnswerOnTheReceiveThreadOrTimeOutAtTheNextPacket) {
    std::vector<uint8_t> calibrations;
    facade->GetCalibration(Serial, [&](uint8_t value) { calibrations.push_back(value); });
    // The simulator answers during the send, so the callback has run by the time the call returns
    // and no waiting is needed.
    EXPECT_EQ(calibrations, (std::vector<uint8_t>{5}));
    int timeouts = 0;
    facade->GetVersion(
        Serial, [](const Zel::Model::FirmwareVersion&) { FAIL(); }, [&] { ++timeouts; });
    // Moving the clock past the limit does nothing by itself. The expiry is noticed when the next
    // packet comes in, whatever endpoint it concerns, hence the push below.
    clock.Advance(ITransceiverProtocol::DefaultTimeout + 1);
    EXPECT_EQ(timeouts, 0);
    radio->Push(std::vector<uint8_t>{0x4B, 0x01, 0x00});
    EXPECT_EQ(timeouts, 1);
}

TEST_F(RadioFacade, IntervalHistoryCollectsEveryBlockOnce) {
    Services::EmptyProgressReporter progress;
    const auto history = facade->GetIntervalHistory(Serial, 1, 15, progress);
    EXPECT_TRUE(history.IsComplete());
    ASSERT_EQ(history.Blocks.size(), 5u);
    // Had the repeated block been stored, index 4 would hold block 3 (0, 1, 1, 2, 3).
    EXPECT_EQ(history.Blocks[4]->BlockNumber(), 4u);
}

TEST_F(RadioFacade, DisposingTheFacadeDisposesTheLink) {
    radio->Detach();
    // Fetched while the facade is still usable, so that the link's state can be read after
    // disposal. The second Dispose checks that repeating it does no harm.
    auto& protocol = dynamic_cast<TransceiverProtocol&>(facade->Protocol());
    facade->Dispose();
    facade->Dispose();
    EXPECT_TRUE(protocol.Disposed());
    EXPECT_THROW(facade->GetCalibration(Serial), ObjectDisposedException);
}

TEST_F(RadioFacade, CallbackFormsOfWritesPingsAndDownloads) {
    std::vector<uint8_t> calibrations;
    facade->SetCalibration(Serial, 9, [&](uint8_t value) { calibrations.push_back(value); });
    EXPECT_EQ(calibrations, (std::vector<uint8_t>{9}));

    std::vector<uint32_t> gateways;
    facade->Ping(Serial, [&](const std::vector<uint32_t>& heard) { gateways = heard; });
    EXPECT_EQ(gateways, (std::vector<uint32_t>{0x2A, 0x107}));

    Services::EmptyProgressReporter progress;
    std::vector<HistoryDownload> downloads;
    int timeouts = 0;
    // The callbacks capture locals by reference, so a pending download must end before the test
    // body does.
    facade->GetIntervalHistory(
        Serial, 1, 15, progress, [&](const HistoryDownload& d) { downloads.push_back(d); }, [&] { ++timeouts; });
    ASSERT_EQ(downloads.size(), 1u);  // once, though block 1 came twice
    EXPECT_TRUE(downloads[0].IsComplete());
    EXPECT_EQ(downloads[0].Blocks.size(), 5u);

    // A daily download nobody answers ends as timed out, at the first packet after its window.
    facade->GetDailyHistory(
        Serial, 30, progress, [&](const HistoryDownload& d) { downloads.push_back(d); }, [&] { ++timeouts; });
    EXPECT_EQ(downloads.size(), 1u);
    clock.Advance(ITransceiverProtocol::DefaultTimeout + 1);
    radio->Push(std::vector<uint8_t>{0x4B, 0x01, 0x00});
    ASSERT_EQ(downloads.size(), 2u);
    // A timed-out download runs both callbacks: the first receives the result marked TimedOut, the
    // second counts the timeout.
    EXPECT_EQ(downloads[1].Status, HistoryDownloadStatus::TimedOut);
    EXPECT_EQ(timeouts, 1);
    // A later packet must not report the same expiry again.
    radio->Push(std::vector<uint8_t>{0x4B, 0x01, 0x00});
    EXPECT_EQ(downloads.size(), 2u);
}

TEST_F(RadioFacade, AsynchronousFormsHandBackTheValueOrTheFailure) {
    EXPECT_TRUE(facade->GetExtendedStatusAsync(Serial).get());
    EXPECT_EQ(facade->GetVersionAsync(Serial).get(), std::nullopt);
    radio->SetAcknowledgement(-1);
    // The call itself does not throw; the failure is kept in the future and comes out of get().
    auto refused = facade->GetGPSCoordinatesAsync(Serial);
    EXPECT_THROW(refused.get(), TimeoutException);
}
