/*
 * Runs one protocol object under two loads at once and checks by counting that nothing is lost or
 * invented. The protocol owns one end of a crossed link and the simulated radio drives the other:
 * a second thread pushes seeded random frames through the radio while the main thread sends
 * numbered requests and takes each answer in turn. The registered callback tallies the broadcasts
 * heard, and the pushing thread keeps its own tally of those it sent. The thread must be joined
 * before the tallies are compared.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "endpoint/radio/RadioCommands.hpp"
#include "endpoint/radio/TransceiverProtocol.hpp"
#include "sim/endpoint/SimulatedTransceiver.hpp"
#include "support/core/ManualClock.hpp"

using namespace Varnok;
using namespace Varnok::Communication;
using namespace Varnok::Communication::Teskar;
using namespace Varnok::Communication::Teskar::Zel::RF;
using Varnok::Testing::ManualClock;
using Varnok::Testing::SimulatedTransceiver;

// Broadcasts, corrupt frames and line noise pour in on one thread while
// requests run on another: every valid frame and every reply must come
// through, whatever start bytes and lengths the corrupt frames hold.
TEST(RadioStress, TenThousandFramesWhileCommandsRun) {
    constexpr int Frames = 10000;
    constexpr int Requests = 300;
    constexpr uint32_t Broadcaster = 999;
    ManualClock clock;
    auto end = std::make_unique<CrossOverRawCommunications>();
    // The far end is fetched before the move, after which end is null.
    auto& far = end->CrossCommunications();
    TransceiverProtocol protocol(std::move(end), clock);
    SimulatedTransceiver radio(far);
    radio.SetResponder([](const SimulatedTransceiver::TCommand& c) {
        // The reply echoes the low byte of the serial, so serial 300 answers 300 - 256 = 44.
        return std::vector<std::vector<uint8_t>>{
            SimulatedTransceiver::ZelFrame(c.Serial, 0x3C, std::vector<uint8_t>{static_cast<uint8_t>(c.Serial)})};
    });

    std::atomic<int> zelHeard{0};
    std::atomic<int> vorHeard{0};
    // Holding the last packet keeps its address from being reused, so comparing pointers tells
    // frames apart.
    std::shared_ptr<Scanning::FramingPacket> lastVor;  // one frame may give two packets
    protocol.RegisterCallback([&](const PacketPtr& p) {
        if (p->Source == Broadcaster && p->MessageType == 0x1B) ++zelHeard;
        if (std::dynamic_pointer_cast<Vor::RF::VorFramingPacket>(p->RawPacket) && p->RawPacket != lastVor) {
            lastVor = p->RawPacket;
            ++vorHeard;
        }
    });

    // Plain ints suffice: the thread alone writes them, and they are read after the join.
    int zelSent = 0;
    int vorSent = 0;
    std::thread air([&] {
        std::mt19937 random(12345);
        auto byte = [&] { return static_cast<uint8_t>(random()); };
        for (int i = 0; i < Frames; ++i) {
            std::vector<uint8_t> frame;
            switch (random() % 5) {
                case 0: {  // a Zel broadcast
                    std::vector<uint8_t> payload(20);
                    for (auto& b : payload) b = byte();
                    frame = SimulatedTransceiver::ZelFrame(Broadcaster, 0x1B, payload);
                    ++zelSent;
                    break;
                }
                case 1:  // a Vor broadcast
                    frame = SimulatedTransceiver::VorFrame(random() % 1000000, byte(), random() % 0xFFFFFF,
                                                           random() % 2 == 0, byte());
                    ++vorSent;
                    break;
                case 2: {  // a Zel broadcast with a bad checksum
                    std::vector<uint8_t> payload(random() % 40);
                    for (auto& b : payload) b = byte();
                    frame = SimulatedTransceiver::ZelFrame(Broadcaster, 0x1B, payload);
                    // The XOR value lies in 1 to 255, never 0, so the byte is sure to change.
                    frame[frame.size() - 2] ^= static_cast<uint8_t>(1 + random() % 255);
                    break;
                }
                case 3:  // a Vor frame of random coded bytes
                    frame = {0x54, 0x3D};
                    for (std::size_t k = 0; k < Vor::RF::VorFramingPacket::CodedLength; ++k) frame.push_back(byte());
                    break;
                default:  // line noise of no start byte
                    // Counting down to 0 inclusive gives 1 to 30 bytes, never an empty frame.
                    for (int k = static_cast<int>(random() % 30); k >= 0; --k) {
                        uint8_t b = byte();
                        while (b == 0x4B || b == 0x54 || b == 0x80 || b == 0xEC || b == 0xD3) b = byte();
                        frame.push_back(b);
                    }
            }
            radio.Push(frame);
        }
    });

    CalibrationCommand calibration(protocol);
    int answered = 0;
    for (uint32_t serial = 1; serial <= Requests; ++serial) {
        // Caught inside the loop because leaving the test with the thread still joinable would end
        // the process.
        try {
            const auto reply = calibration.Get(serial);
            if (reply && reply->Calibration == static_cast<uint8_t>(serial)) ++answered;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "request " << serial << ": " << e.what();
        }
    }
    air.join();
    EXPECT_EQ(answered, Requests);
    // No wait follows the join, so the counts rely on each frame being handled by the time its
    // push returns.
    EXPECT_EQ(zelHeard, zelSent);
    EXPECT_EQ(vorHeard, vorSent);
    EXPECT_EQ(protocol.PendingCommands(), 0u);
    radio.Detach();
}
