// The model reader against the simulated newer-platform device: the firmware
// models each in a request of their own, then one request for all.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "domain/mapping/PelagonReader.hpp"
#include "errors/ForwardErrorException.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/protocol/SerialPacketSession.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "sim/transport/SimulatedCarrier.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/CrossOverRawCommunications.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using Varnok::Ostrel::Mapping::PelagonReader;
namespace PM = Varnok::Pelagon::Model;
using Bytes = std::vector<uint8_t>;

namespace {

// A device whose firmware version changes with every request for it, and
// every byte the host sent it.
struct Device {
    // The session, carrier and handler refer to one another, so declaration order matters: host
    // and clock stand before the session built from them, and device, mutex and received stand
    // before the carrier whose callback uses them.
    Testing::ManualClock clock;
    std::shared_ptr<Communication::CrossOverRawCommunications> host =
        std::make_shared<Communication::CrossOverRawCommunications>();
    Testing::SimulatedPelagonDevice device;
    std::mutex mutex;
    Bytes received;
    Testing::SimulatedCarrier carrier{[this](std::span<const uint8_t> bytes) {
        {
            // The lock covers only the copy into received and is released before Feed, so the
            // device's work, including any reply it makes, does not run while the mutex is held.
            std::lock_guard<std::mutex> guard(mutex);
            received.insert(received.end(), bytes.begin(), bytes.end());
        }
        return device.Feed(bytes);
    }};
    SerialPacketSession session{host, std::make_shared<Testing::RecordingLog>(), clock};
    // The major number for the next firmware reply. The handler raises it after use, so the first
    // reply carries 1 and the second 2, which lets a test tell which request a model was filled
    // from.
    uint8_t firmwareMajor = 1;

    Device() {
        carrier.AttachTo(host->CrossCommunications());
        // The serial number goes low byte first: 40 E2 01 00 is 0x0001E240, the 123456 that the
        // tests expect.
        device.SetValue(PelagonCoreKey::DeviceID.Value(), {0x40, 0xE2, 0x01, 0x00});
        const std::string hardwareText = "A.41807-004.2";
        Bytes hardwareValue(hardwareText.begin(), hardwareText.end());
        // The text value ends with a zero byte, as the firmware text set below does too.
        hardwareValue.push_back(0);
        device.SetValue(PelagonCoreKey::HardwareVersionString.Value(), hardwareValue);
        device.SetValue(PelagonCoreKey::FirmwareVersionString.Value(), {'1', '.', '2', '.', '3', 0});
        device.SetHandler(
            PelagonCoreKey::FirmwareVersion.Value(),
            [this](const PelagonParameter&, Testing::SimulatedPelagonDevice::Reply& reply) {
                reply.Packet.Parameters.Add(PelagonCoreKey::FirmwareVersion, Bytes{firmwareMajor++, 11, 0xB0, 0x04});
            });
    }
    // The destructor body runs before the members are destroyed, so the carrier lets go of the
    // host's far side while the session, device and mutex still exist.
    ~Device() { carrier.Detach(); }

    // The keys of each request, in order.
    std::vector<std::vector<uint16_t>> RequestKeys() const {
        std::vector<std::vector<uint16_t>> keys;
        for (const auto& request : device.Requests()) {
            // Each request gets its own inner list even when it has no parameters, and a key asked
            // twice in one request appears twice.
            keys.emplace_back();
            for (const auto& parameter : request->Parameters) keys.back().push_back(parameter->KeyValue);
        }
        return keys;
    }
};

}  // namespace

// With no firmware model in the list there is no leading request, and the keys of the single one
// follow the order of push_back.
TEST(PelagonReader, WithoutFirmwareModelsOneRequestForAll) {
    Device d;
    PelagonReader reader;
    const auto id = std::make_shared<PM::DeviceIdModel>();
    const auto hardware = std::make_shared<PM::HardwareVersionStringModel>();
    reader.push_back(id);
    reader.push_back(hardware);
    // The addresses are compared because Read returns the reader itself, not a copy.
    EXPECT_EQ(&reader.Read(d.session), &reader);
    EXPECT_EQ(d.RequestKeys(), (std::vector<std::vector<uint16_t>>{{0x05, 0x0B}}));
    EXPECT_EQ(id->SerialNumber, 123456u);
    EXPECT_EQ(hardware->MajorMinor(), "41807-004");
}

TEST(PelagonReader, FirmwareModelsAreReadAloneAndOnlyOnce) {
    Device d;
    PelagonReader reader;
    const auto firmware = std::make_shared<PM::FirmwareVersionModel>();
    const auto firmwareText = std::make_shared<PM::FirmwareVersionStringModel>();
    const auto id = std::make_shared<PM::DeviceIdModel>();
    const auto hardware = std::make_shared<PM::HardwareVersionStringModel>();
    reader.push_back(id);
    reader.push_back(firmware);
    reader.push_back(hardware);
    reader.Read(d.session);
    // Key 0x08 is asked alone first although its model is second in the list. The second request
    // then takes the whole list in its own order, 0x08 included.
    EXPECT_EQ(d.RequestKeys(), (std::vector<std::vector<uint16_t>>{{0x08}, {0x05, 0x08, 0x0B}}));
    // The all-keys reply carried major 2; the model kept its own request's.
    ASSERT_TRUE(firmware->ArmVersion);
    EXPECT_EQ(firmware->ArmVersion->Major, 1);
    EXPECT_EQ(id->SerialNumber, 123456u);

    // A second device starts its counter and request record afresh. Two models of key 0x08 cause
    // one lone request between them, yet both stay in the last request. That 0x08 precedes 0x09,
    // although the text model was pushed first, shows that the lone requests do not follow list
    // order.
    Device both;
    PelagonReader all;
    all.push_back(firmwareText);
    all.push_back(std::make_shared<PM::FirmwareVersionModel>());
    all.push_back(std::make_shared<PM::FirmwareVersionModel>());
    all.Read(both.session);
    EXPECT_EQ(both.RequestKeys(), (std::vector<std::vector<uint16_t>>{{0x08}, {0x09}, {0x09, 0x08, 0x08}}));
    EXPECT_EQ(firmwareText->FullVersionString, "1.2.3");
}

TEST(PelagonReader, AnEmptyListSendsOneRequestWithoutKeys) {
    Device d;
    PelagonReader reader;
    reader.Read(d.session);
    // The carrier callback writes received under this mutex, so the test takes it for reading too.
    std::lock_guard<std::mutex> guard(d.mutex);
    EXPECT_EQ(d.received, (Bytes{0xA5, 0x0F, 0x04, 0xA0, 0xFA, 0x17, 0x17, 0xE2}));
}

namespace {

// A session of another type that counts what it is asked to send. Its other methods do nothing,
// and Receive returns null.
struct OtherSession : IPacketSession {
    int sent = 0;
    void Send(const PelagonPacketBuilder&) override { ++sent; }
    std::shared_ptr<PelagonPacket> Receive() override { return nullptr; }
    PacketToken AddPacketReceived(PacketReceivedHandler) override { return 0; }
    void RemovePacketReceived(PacketToken) override {}
    void Dispose() override {}
};

}  // namespace

TEST(PelagonReader, RefusesAnyButTheSerialSessionBeforeSending) {
    OtherSession udp;
    PelagonReader reader;
    reader.push_back(std::make_shared<PM::DeviceIdModel>());
    try {
        reader.Read(udp);
        // Reached only when Read returns normally. FAIL then leaves the test, so the check of the
        // sent count below is skipped.
        FAIL() << "no error";
    } catch (const Ostrel::Domain::Communication::ForwardErrorException& e) {
        EXPECT_EQ(e.Error.Code, "DI-135");
    }
    // The count proves that the session's type is refused before a packet goes out, not after a
    // failed exchange.
    EXPECT_EQ(udp.sent, 0);
}
