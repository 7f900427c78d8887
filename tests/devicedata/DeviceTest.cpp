/*
 * Checks the text form of a device, technology and type followed by a serial, in both directions,
 * and the table of read status flags. Parsing accepts names or numbers and splits a customer from
 * the serial only in certain cases. The round-trip test walks the enum name tables, so new entries
 * are covered without a change here.
 */
#include "devicedata/identity/Device.hpp"

#include <gtest/gtest.h>

#include "core/Exceptions.hpp"
#include "core/devices/ReadStatus.hpp"

using namespace Varnok;
using namespace Varnok::Devices::Model;

TEST(Device, ParseFailsWithoutTechnologyOrType) {
    // In turn: unknown technology, unknown type, no serial, no text, and separators with nothing
    // between them.
    for (const char* text : {"Nothing.Endpoint.123", "Pelagon.Nothing.123", "Pelagon.Endpoint", "", "..."}) {
        std::optional<Device> device;
        EXPECT_FALSE(Device::TryParse(std::string_view(text), device)) << text;
        EXPECT_FALSE(device);
        try {
            // Reaching the line after this means nothing was thrown, so the failure is added by
            // hand.
            Device::Parse(std::string_view(text));
            ADD_FAILURE() << text;
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.Message(), "Invalid string provided");
        }
    }
    std::optional<Device> device;
    EXPECT_FALSE(Device::TryParse(std::nullopt, device));
}

TEST(Device, PartsGiveSerialCustomerAndDeviceSerial) {
    struct Case {
        const char* text;
        const char* serial;
        std::optional<std::string> customer;
        const char* deviceSerial;
    };
    // The serial is everything after the type. A customer is split off only for an Endpoint with
    // exactly two parts left: "123.CUST" gives CUST and 123, while a Meter, or "1.2.3" with three
    // parts, keeps the serial whole. Empty parts are dropped before the rest is joined again, and
    // 13 is accepted in place of the name Pelagon.
    const Case cases[] = {
        {"Pelagon.Endpoint.123", "123", std::nullopt, "123"},
        {"pelagon.endpoint.123.CUST", "123.CUST", "CUST", "123"},
        {"Pelagon.Meter.123.CUST", "123.CUST", std::nullopt, "123.CUST"},
        {"Pelagon.Endpoint.1.2.3", "1.2.3", std::nullopt, "1.2.3"},
        {".Pelagon..Endpoint.123..CUST.", "123.CUST", "CUST", "123"},
        {"13.0.77", "77", std::nullopt, "77"},
    };
    for (const auto& c : cases) {
        const auto device = Device::Parse(std::string_view(c.text));
        EXPECT_EQ(device.Technology, DeviceTechnology::Pelagon) << c.text;
        EXPECT_EQ(device.SerialNumber, c.serial) << c.text;
        EXPECT_EQ(device.CustomerIdentifier, c.customer) << c.text;
        EXPECT_EQ(device.DeviceSerialNumber, c.deviceSerial) << c.text;
        EXPECT_EQ(device.HasCustomer(), c.customer.has_value()) << c.text;
    }
}

TEST(Device, ParseAndPrintRoundTripForEveryType) {
    for (const auto& technology : EnumNames<DeviceTechnology>::Entries) {
        for (const auto& type : EnumNames<DeviceType>::Entries) {
            // The serial has no dot, so no type can split it.
            const Device device(technology.Value, type.Value, "A-1");
            const auto text = device.ToString();
            EXPECT_EQ(text, std::string(technology.Name) + "." + std::string(type.Name) + ".A-1");
            const auto back = Device::Parse(text);
            EXPECT_EQ(back.Technology, technology.Value);
            EXPECT_EQ(back.Type, type.Value);
            EXPECT_EQ(back.ToString(), text);
        }
    }
}

TEST(ReadStatus, ThirtyThreeFlagsWithTheSignBitLast) {
    const auto& entries = EnumNames<ReadStatus>::Entries;
    ASSERT_EQ(entries.size(), 33u);
    EXPECT_EQ(entries[0].Name, "NoStatus");
    // Entry i is bit i - 1, so entry 1 is 1 and entry 32 is bit 31. The comparison is unsigned
    // because that last value is negative as a signed 32-bit number.
    for (std::size_t i = 1; i < entries.size(); ++i)
        EXPECT_EQ(static_cast<std::uint32_t>(entries[i].Value), 1u << (i - 1)) << entries[i].Name;
    EXPECT_EQ(entries[32].Name, "MeterTemperatureSensorError");
    EXPECT_EQ(static_cast<std::int32_t>(ReadStatus::MeterTemperatureSensorError), INT32_MIN);
    EXPECT_EQ(ToString(ReadStatus::EndpointTamper | ReadStatus::EncoderError), "EndpointTamper, EncoderError");
    // The `true` makes the match ignore case.
    EXPECT_EQ(TryParseEnum<ReadStatus>("encoderleak", true), ReadStatus::EncoderLeak);
}
