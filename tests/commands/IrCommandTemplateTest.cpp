// The data-point requests' bytes and the command template's bodies.
#include <memory>
#include <vector>

#include "commands/CommandFixture.hpp"
#include "commands/base/IrCommandTemplate.hpp"
#include "commands/base/Requests.hpp"
#include "platform/protocol/SerialPacketSession.hpp"
#include "sim/endpoint/SimulatedZelEndpoint.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Testing;
using namespace Varnok::Ostrel::Commands;
using Varnok::Ostrel::ViewModel::ResponseStatus;
using Bytes = std::vector<uint8_t>;

Bytes FrameBytes(const Pelagon::PelagonPacket& packet) {
    auto raw = packet.FramingPacket->RawData();
    // The stream may stand anywhere after the packet was received, so it is rewound to take the
    // frame from its first byte.
    raw->SetPosition(0);
    Bytes bytes(static_cast<std::size_t>(raw->Length()));
    // Trimmed to the count really read, so a short read cannot pass off zero bytes as part of the
    // frame.
    bytes.resize(static_cast<std::size_t>(raw->Read(bytes)));
    return bytes;
}

class SynchronousCommandBase : public CommandFixture {
protected:
    // Takes both simulators off the line before they and the base fixture's line are destroyed.
    // Tests of this class may therefore end with a simulator attached.
    ~SynchronousCommandBase() override {
        pelagon.Detach();
        zel.Detach();
    }
    SimulatedPelagonDevice pelagon;
    SimulatedZelEndpoint zel;
};

TEST_F(SynchronousCommandBase, TheDataPointRequestsCarryTheirBoundsLittleEndian) {
    pelagon.AttachTo(DeviceEnd());
    Pelagon::SerialPacketSession session(NewChannel(), nullptr, clock);
    // The two bounds have eight different bytes, so swapped bounds or a wrong byte order show at
    // once: 0x11223344 must leave as 44 33 22 11.
    Requests::DataPointRequest(session, 0x11223344, 0x55667788);
    Requests::FirstDataPointRequest(session);
    const auto requests = pelagon.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& [index, value] :
         {std::pair<std::size_t, Bytes>{0, {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55}},
          {1, {0x00, 0x00, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF}}}) {
        const auto bytes = FrameBytes(*requests[index]);
        // Eight bytes of header, eight of value and four of CRC-32.
        ASSERT_EQ(bytes.size(), 20u);
        // Full width, CRC-32: one entry of key 0x0022, length 8.
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{0xA5, 0x0F, 0x10, 0xA0, 0x22, 0x00, 0x08, 0x00}));
        EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 16), value);
    }
}

// Makes the body callable from a test, which can then hand it a session and a product code without
// running detection first.
struct ExposedTemplate : IrCommandTemplate {
    using IrCommandTemplate::IrCommandTemplate;
    using IrCommandTemplate::ProcessPelagonDevice;
};

// The tries are the silent answers plus one, but five at most: 0 gives 1, 2 gives 3, and 9 stops
// at 5.
TEST_F(SynchronousCommandBase, TheTemplateTriesAnEmptyPacketUntilTheDeviceAnswersOk) {
    struct Case {
        int silent;
        std::size_t tries;
    };
    pelagon.AttachTo(DeviceEnd());
    for (const auto c : {Case{0, 1}, Case{2, 3}, Case{9, 5}}) {
        SCOPED_TRACE(c.silent);
        // The simulator's record grows over all cases, so each case counts from here.
        const auto before = pelagon.Requests().size();
        pelagon.FailNext(SimulatedPelagonDevice::Fault::Silent, c.silent);
        Pelagon::SerialPacketSession session(NewChannel(), nullptr, clock);
        ExposedTemplate command([this] { return NewChannel(); }, Environment());
        Ostrel::ViewModel::SetClockResponse response;
        command.ProcessPelagonDevice(session, 0x0700, response);
        EXPECT_EQ(pelagon.Requests().size() - before, c.tries);
        for (std::size_t i = before; i < pelagon.Requests().size(); ++i)
            EXPECT_TRUE(pelagon.Requests()[i]->Parameters.empty());
        // Off the old line before it is replaced below.
        pelagon.Detach();
        // With nine silences set and five tries made, four would be left over to disturb a later
        // exchange.
        pelagon.FailNext(SimulatedPelagonDevice::Fault::Silent, 0);
        MruWakeup::Reset();
        host = std::make_shared<Communication::CrossOverRawCommunications>();
        pelagon.AttachTo(DeviceEnd());
    }
}

TEST_F(SynchronousCommandBase, TheTemplateSetsNoClockOnAFirmwareWithoutTheZelClock) {
    zel.SetFirmwareVersion(2, 11, 2);  // the 868 MHz radio before 2.12
    zel.AttachTo(DeviceEnd());
    IrCommandTemplate command([this] { return NewChannel(); }, Environment());
    const auto response = command.Execute();
    ASSERT_TRUE(response.Error.has_value());
    EXPECT_EQ(response.Error->Code, "DI-135");
    // Detection sends requests of its own, so the list is not empty; what matters is that none is
    // of type 0x04, the one that sets the clock.
    for (const auto& request : zel.Requests()) EXPECT_NE(request.Type, 0x04);
}

}  // namespace
