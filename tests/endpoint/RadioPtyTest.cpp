// The radio link through the real serial channel at the transceiver's 115200
// baud, opened by name on the slave side of a pseudo-terminal, with the
// simulated transceiver on the master.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "endpoint/radio/TeskarZelRFCommunications.hpp"
#include "endpoint/zel/model/MobileConfiguration.hpp"
#include "sim/core/Pty.hpp"
#include "sim/endpoint/SimulatedTransceiver.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/PeerDeadline.hpp"
#include "transport/RawSerialPortCommunications.hpp"
#include "transport/ZelRfConfiguration.hpp"
#include "transport/serial/SerialPort.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Communication::Teskar;
using namespace Varnok::Communication::Teskar::Zel::RF;
using Varnok::Communication::Serial::Parity;
using Varnok::Communication::Serial::SerialPort;
using Varnok::Communication::Serial::StopBits;
using Varnok::Ostrel::Communication::RawSerialPortCommunications;
using Varnok::Testing::ManualClock;
using Varnok::Testing::Pty;
using Varnok::Testing::SimulatedTransceiver;

// Covers both kinds of traffic on one link: a request that waits for its reply, then a frame the
// radio sends unasked, then a second request to show that the broadcast left the request path
// working.
TEST(RadioOverPty, RequestsAndBroadcastsOverTheRadioPort) {
    Pty pty;
    ManualClock clock;
    clock.SetRealGrace(Testing::PeerDeadline);
    SimulatedTransceiver radio;
    radio.SetResponder([](const SimulatedTransceiver::TCommand& c) {
        std::vector<std::vector<uint8_t>> replies;
        // Only 0x2E is answered; other commands get an empty list, so the radio stays silent. The
        // reply carries the serial of the command, and its single payload byte, 6, is the value
        // GetCalibration is expected to return below.
        if (c.Type == 0x2E) replies.push_back(SimulatedTransceiver::ZelFrame(c.Serial, 0x3C, std::vector<uint8_t>{6}));
        return replies;
    });
    radio.Serve(pty);

    const Ostrel::Communication::ZelRfConfiguration configuration(pty.SlaveName());
    // Stops the test here on a mismatch, because the port below is opened with this same rate.
    ASSERT_EQ(configuration.BaudRate, 115200);
    auto port =
        std::make_shared<SerialPort>(pty.SlaveName(), configuration.BaudRate, Parity::None, 8, StopBits::One, clock);
    auto channel = std::make_unique<RawSerialPortCommunications>(port, false, 1, clock);
    auto protocol = TransceiverProtocol::Create(std::move(channel), clock);
    TeskarZelRFCommunications facade(protocol);

    std::mutex mutex;
    std::condition_variable heard;
    std::vector<uint32_t> sources;
    // The second lambda is the filter: the handler records a packet only if its type is 0x1D, so
    // the 0x3C calibration replies never enter sources.
    protocol->RegisterCallback(
        [&](const PacketPtr& p) {
            std::lock_guard lock(mutex);
            sources.push_back(p->Source);
            heard.notify_all();
        },
        [](const PacketPtr& p) { return p->MessageType == 0x1D; });

    EXPECT_EQ(facade.GetCalibration(40), 6);
    radio.Push(SimulatedTransceiver::ZelFrame(77, 0x1D, std::vector<uint8_t>(22)));
    {
        std::unique_lock lock(mutex);
        // The predicate covers a frame that was heard before this wait began, when the
        // notification has already gone by. The 1000 ms are counted on the manual clock.
        clock.WaitFor(lock, heard, Services::Milliseconds(1000), [&] { return !sources.empty(); });
    }
    EXPECT_EQ(sources, std::vector<uint32_t>{77});
    // A different serial from the first request: the responder echoes 41 here where it echoed 40
    // before.
    EXPECT_EQ(facade.GetCalibration(41), 6);
    facade.Dispose();
    radio.Detach();
}

// The expiry action of a callback form runs on the port's receive thread; a
// retry made there must not wait for an acknowledgement only that thread
// could deliver.
TEST(RadioOverPty, ARetryFromAnExpiryActionIsAnswered) {
    Pty pty;
    ManualClock clock;
    clock.SetRealGrace(Testing::PeerDeadline);
    SimulatedTransceiver radio;
    // Written by the expiry action and read by the responder, hence atomic.
    std::atomic<bool> awake{false};
    radio.SetResponder([&](const SimulatedTransceiver::TCommand& c) {
        std::vector<std::vector<uint8_t>> replies;
        // While awake is false the 0x28 command gets no reply, which leaves the first request to
        // run into its expiry.
        if (awake && c.Type == 0x28)
            replies.push_back(
                SimulatedTransceiver::ZelFrame(c.Serial, 0x29, Zel::Model::MobileConfiguration().ToArray()));
        return replies;
    });
    radio.Serve(pty);
    auto port = std::make_shared<SerialPort>(pty.SlaveName(), 115200, Parity::None, 8, StopBits::One, clock);
    auto protocol =
        TransceiverProtocol::Create(std::make_unique<RawSerialPortCommunications>(port, false, 1, clock), clock);
    Services::ThreadPool pool(1);
    TeskarZelRFCommunications facade(protocol, pool);

    std::mutex mutex;
    std::condition_variable answered;
    bool retried = false;
    facade.GetMobileConfiguration(
        40, [](const auto&) {},
        [&] {
            // Must be set before the retry is sent, or the responder could see the new command
            // while still silent and leave it unanswered.
            awake = true;
            facade.GetMobileConfiguration(40, [&](const auto&) {
                std::lock_guard lock(mutex);
                retried = true;
                answered.notify_all();
            });
        });
    // The clock moves before the bytes are pushed, so the request is already overdue when the
    // receive thread, which runs the expiry action, gets something to handle.
    clock.Advance(16001);
    radio.Push(std::vector<uint8_t>{0x4B, 0x01, 0x00});
    {
        std::unique_lock lock(mutex);
        // Waits in real time, not on the manual clock, so a retry that blocks the receive thread
        // ends as a failed expectation instead of a hang.
        EXPECT_TRUE(answered.wait_for(lock, Testing::PeerDeadline, [&] { return retried; }));
    }
    // Waits for the pool first so that the failure count is final, and does so outside the block
    // above because the answer handler needs the mutex.
    pool.WaitIdle();
    EXPECT_EQ(pool.Failures(), 0u);
    facade.Dispose();
    radio.Detach();
}

// A frame the scanner holds back (a stronger check's start inside it runs past
// its end, or a header cut short swallows it) comes through once the line has
// been quiet for the byte gap, with no byte after it.
TEST(RadioOverPty, AHeldFrameIsHeardAfterTheByteGapWithNothingAfterIt) {
    // The last two bytes are the start in question. Standing at the very end of the payload, they
    // announce a frame that cannot fit in the bytes left.
    const std::vector<uint8_t> startInside{1, 2, 3, 0x54, 0x3D};
    const auto genuine = SimulatedTransceiver::ZelFrame(77, 0x1B, startInside);
    auto behindNoise = std::vector<uint8_t>{0xEC, 0x62, 0xEC, 0x62, 0xFF};
    const auto plain = SimulatedTransceiver::ZelFrame(77, 0x1B, std::vector<uint8_t>{1, 2, 3});
    // The whole valid frame follows the five noise bytes, so it is first taken as part of what the
    // noise header announced.
    behindNoise.insert(behindNoise.end(), plain.begin(), plain.end());
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {{"a start of a stronger check in the payload", genuine}, {"behind a noise header", behindNoise}};
    // Each case builds its own terminal, clock, port and protocol, so bytes held back in one
    // cannot reach the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pty pty;
        ManualClock clock;
        // The port's wait for the pause passes on the clock once the line has been quiet for this long.
        clock.SetRealGrace(50);
        auto port = std::make_shared<SerialPort>(pty.SlaveName(), 115200, Parity::None, 8, StopBits::One, clock);
        auto protocol =
            TransceiverProtocol::Create(std::make_unique<RawSerialPortCommunications>(port, false, 1, clock), clock);
        std::mutex mutex;
        std::condition_variable heard;
        int frames = 0;
        // Registered before the bytes are written so the frame cannot be missed. There is no
        // filter here, so the handler checks source and type itself and counts only the expected
        // frame.
        protocol->RegisterCallback([&](const PacketPtr& p) {
            if (p->Source != 77 || p->MessageType != 0x1B) return;
            std::lock_guard lock(mutex);
            ++frames;
            heard.notify_all();
        });
        // Everything goes out in a single write and nothing follows, which leaves the quiet line
        // as the only thing that can release the frame.
        pty.Write(c.bytes);
        {
            std::unique_lock lock(mutex);
            // The 20 seconds are real time and only bound a failing run; the wait ends as soon as
            // the frame is counted.
            EXPECT_TRUE(heard.wait_for(lock, std::chrono::seconds(20), [&] { return frames > 0; }));
            EXPECT_EQ(frames, 1);
        }
        // The handler refers to mutex, heard and frames, which are declared after protocol and so
        // destroyed before it; disposing here happens while they still exist.
        protocol->Dispose();
    }
}

}  // namespace
