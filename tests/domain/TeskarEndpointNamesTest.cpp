// The endpoint model name from the read's models, and the firmware an endpoint
// needs for a network session.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "domain/endpoint/EndpointFirmware.hpp"
#include "domain/endpoint/TeskarEndpointNames.hpp"
#include "sim/platform/KeyModelPackets.hpp"

using namespace Varnok;
using Varnok::Ostrel::Domain::Model::EndpointFirmware;
using Varnok::Ostrel::Domain::Model::TeskarEndpointNames;
using Varnok::Testing::ReceivedParameter;
namespace PM = Varnok::Pelagon::Model;

namespace {

// Part number 34068, dash number 1.
std::shared_ptr<PM::HardwareVersionModel> Hardware() {
    // The part number comes first, low byte first: 14 85 00 00 is 0x00008514, or 34068. The 01
    // after it is the dash number.
    return std::make_shared<PM::HardwareVersionModel>(
        ReceivedParameter(0x0A, {0x14, 0x85, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00}));
}

// Builds the model from plain text, adding the zero byte that ends the value.
std::shared_ptr<PM::HardwareVersionStringModel> HardwareText(const std::string& text) {
    std::vector<uint8_t> value(text.begin(), text.end());
    value.push_back(0);
    return std::make_shared<PM::HardwareVersionStringModel>(ReceivedParameter(0x0B, value));
}

std::shared_ptr<PM::DeviceIdModel> DeviceId(uint32_t serial) {
    // Splits the serial number into four bytes, lowest first: 12345678 is 0x00BC614E and becomes
    // 4E 61 BC 00.
    return std::make_shared<PM::DeviceIdModel>(
        ReceivedParameter(0x05, {uint8_t(serial), uint8_t(serial >> 8), uint8_t(serial >> 16), uint8_t(serial >> 24)}));
}

}  // namespace

TEST(TeskarEndpointNames, NamesTheEndpointFromItsModels) {
    // The table below holds plain pointers into these models, so they must live until the loop is
    // done.
    const auto hardware = Hardware();
    const auto text = HardwareText("A.44915-002.1");
    const auto endpoint = DeviceId(12345678);
    const auto randel = DeviceId(61234567);
    // The first and last rows differ only in the serial number, so 61234567 alone turns the name
    // into Teskar Randel. The third row has no binary hardware model, and the part number is taken
    // from the text instead. A missing meter mode, for a part that needs one, or missing hardware
    // gives Unknown rather than an error.
    const struct {
        const char* what;
        const PM::HardwareVersionModel* hwVer;
        const PM::HardwareVersionStringModel* hwVerStr;
        std::optional<int32_t> meterMode;
        const PM::DeviceIdModel* deviceId;
        const char* name;
    } cases[] = {
        {"part number by mode", hardware.get(), text.get(), 1, endpoint.get(), "Teskar Cellular Pulse"},
        {"no mode for a per-mode part", hardware.get(), nullptr, std::nullopt, endpoint.get(), "Unknown"},
        {"the text's part number", nullptr, text.get(), 0, endpoint.get(), "Teskar Cellular LTE"},
        {"no hardware", nullptr, nullptr, 1, nullptr, "Unknown"},
        {"the mobile-reading model", hardware.get(), text.get(), 1, randel.get(), "Teskar Randel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TeskarEndpointNames::GetEndpointName(c.hwVer, c.hwVerStr, c.meterMode, c.deviceId), c.name);
    }
}

TEST(EndpointFirmware, TheMinimumIsOnePointElevenTwelveHundred) {
    const auto& minimum = EndpointFirmware::MinimumFirmwareVersion();
    EXPECT_EQ(minimum.Version(), "1.11.1200");
    PM::FirmwareVersion older;
    older.Parse("1.10.9999");
    PM::FirmwareVersion newer;
    newer.Parse("1.11.1201");
    // Versions compare part by part as numbers: 10 is below 11, so the 9999 after it no longer
    // counts.
    EXPECT_LT(older, minimum);
    // With equal leading parts the last one decides, and 1201 is not below 1200.
    EXPECT_FALSE(newer < minimum);
}
