/*
 * Checks how a status row is worked out from the named text values of a device entry and how rows
 * are written as CSV. Entry builds a device with the given values, and the ActivationStatus
 * constructor reads them and fills the fields that are compared. A status that cannot be
 * determined stays an empty optional. The static Format functions, which turn error names into
 * wording, are also tested directly.
 */
#include "devicedata/activation/ActivationStatus.hpp"

#include <sstream>

#include <gtest/gtest.h>

#include "core/Exceptions.hpp"
#include "devicedata/identity/DeviceEntry.hpp"

using namespace Varnok;
using namespace Varnok::Devices::Model;

namespace {

const DeviceEntry& Entry(DeviceTechnology technology, const char* serial,
                         std::initializer_list<std::pair<const char*, const char*>> parameters) {
    // Keeps the entries alive until the program ends, so the returned reference stays valid. Each
    // entry is allocated on its own, so growth of the vector moves the pointers and not the
    // entries.
    static std::vector<std::unique_ptr<DeviceEntry>> entries;
    auto& entry = *entries.emplace_back(std::make_unique<DeviceEntry>(technology, DeviceType::Endpoint, serial));
    for (const auto& [name, value] : parameters) entry.SetText(name, value);
    return entry;
}

}  // namespace

TEST(ActivationStatus, NetworkGrades) {
    struct Case {
        const char* serial;
        const char* strength;
        const char* power;
        const char* quality;
        std::optional<std::string> expected;
    };
    // The serial number decides which figures count. 1100 is graded by strength, where -100 is
    // Marginal and -99 Good. 1200 to 1400 use power and quality, and both must be high enough:
    // -120 with -14 is Good, while -121 or a quality of -15 is Marginal. Unusable figures, or a
    // serial such as 1500 that fits neither group, give no grade.
    const Case cases[] = {
        {"1100", "-100", "", "", "Marginal"},        {"1100", "-99", "", "", "Good"},
        {"1100", "x", "", "", std::nullopt},         {"1200", "", "-121", "-10", "Marginal"},
        {"1300", "", "-120", "-14", "Good"},         {"1400", "", "-120", "-15", "Marginal"},
        {"1400", "", "-120", "70000", std::nullopt}, {"1500", "-50", "-50", "-5", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto& entry =
            Entry(DeviceTechnology::Pelagon, c.serial,
                  {{"SignalStrength", c.strength}, {"signal_power", c.power}, {"signal_quality", c.quality}});
        const ActivationStatus row(entry);
        EXPECT_EQ(row.DeviceType, "Pelagon.Endpoint");
        EXPECT_EQ(row.NetworkStatus, c.expected) << c.serial << " " << c.strength << c.power << c.quality;
        EXPECT_EQ(row.EndpointStatus, "Good");
    }
}

TEST(ActivationStatus, OlderEndpointsReadTheActivationMessage) {
    // With c0 at 0 the endpoint is reported as faulty and the reading p0 is withheld, although it
    // is 77. With c0 at 1, in the next case, it becomes LastRead.
    const auto tampered = ActivationStatus(
        Entry(DeviceTechnology::TeskarMox, "5", {{"LatestActivationMessage", R"({"c0":0,"pw":-120,"p0":77})"}}));
    EXPECT_EQ(tampered.EndpointStatus, "Tamper or Encoder Error");
    EXPECT_EQ(tampered.NetworkStatus, "Marginal");
    EXPECT_EQ(tampered.LastRead, "");

    const auto good = ActivationStatus(
        Entry(DeviceTechnology::TeskarMox, "5", {{"LatestActivationMessage", R"({"c0":1,"pw":-60,"p0":77})"}}));
    EXPECT_EQ(good.EndpointStatus, "Good");
    EXPECT_EQ(good.NetworkStatus, "Good");
    EXPECT_EQ(good.LastRead, "77");

    // A strength stored on the entry wins over the message: pw at -60 alone would be Good, but
    // -100 makes the network Marginal.
    const auto measured = ActivationStatus(
        Entry(DeviceTechnology::TeskarMox, "5",
              {{"LatestActivationMessage", R"({"c0":1,"pw":-60})"}, {"SignalStrength", "-100"}, {"LastRead", "12"}}));
    EXPECT_EQ(measured.NetworkStatus, "Marginal");
    EXPECT_EQ(measured.LastRead, "12");

    // No message is not an error: the statuses stay empty and the time keeps the minimum date.
    const auto silent = ActivationStatus(Entry(DeviceTechnology::TeskarMox, "5", {}));
    EXPECT_EQ(silent.EndpointStatus, std::nullopt);
    EXPECT_EQ(silent.NetworkStatus, std::nullopt);
    EXPECT_EQ(silent.ActivationTime, DateTime::MinValue());

    // A message that is present has to be well formed. An array, text or a fraction in place of a
    // whole number, cut-off JSON and 4294967296, one above the unsigned 32-bit range, all throw
    // instead of giving an empty status.
    for (const char* bad : {"[1]", "{\"c0\":\"x\"}", "{\"pw\":1.5}", "{", "{\"p0\":4294967296}"})
        EXPECT_THROW(ActivationStatus(Entry(DeviceTechnology::TeskarMox, "5", {{"LatestActivationMessage", bad}})),
                     FormatException)
            << bad;
}

TEST(ActivationStatus, EndpointAndMeterProblems) {
    // The wording has a fixed order that does not follow the input. Problems outside the known
    // ones, such as a leak, count as Good. With empty or null text the number decides: 0 means a
    // fault and 5 does not.
    EXPECT_EQ(ActivationStatus::FormatEndpointStatus("EndpointTamper|EncoderError", 0), "Encoder Error Tamper");
    EXPECT_EQ(ActivationStatus::FormatEndpointStatus("EncoderError", 0), "Encoder Error");
    EXPECT_EQ(ActivationStatus::FormatEndpointStatus("EndpointLeak", 0), "Good");
    EXPECT_EQ(ActivationStatus::FormatEndpointStatus("", 0), "Tamper or Encoder Error");
    EXPECT_EQ(ActivationStatus::FormatEndpointStatus(std::nullopt, 5), "Good");
    EXPECT_EQ(ActivationStatus::FormatMeterStatus("EncoderSensorError|EncoderEmptyPipe", "", "KAVLO"),
              "Empty Pipe Sensor Error");
    // An empty current text counts as present: the start-up exceptions are not looked at.
    EXPECT_EQ(ActivationStatus::FormatMeterStatus("", "EncoderEmptyPipe", "KAVLO"), "Good");
    EXPECT_EQ(ActivationStatus::FormatMeterStatus(std::nullopt, "EncoderEmptyPipe", "KAVLO"), "Empty Pipe");
    // Error names are interpreted for the KAVLO meter technology; for another one the status is
    // empty text, not Good.
    EXPECT_EQ(ActivationStatus::FormatMeterStatus("EncoderEmptyPipe", "", "OTHER"), "");
}

TEST(ActivationStatus, CsvLinesAsWritten) {
    std::ostringstream out;
    ActivationStatus::WriteCsvHeader(out);
    const ActivationStatus row(Entry(DeviceTechnology::Pelagon, "1100",
                                     {{"SignalStrength", "-80"},
                                      {"ActivationDate", "2024-03-05T06:07:08"},
                                      {"EncoderSerialNumber", "E,1"},
                                      {"LastRead", "42"},
                                      {"meter_tech", "KAVLO"}}));
    row.WriteTo(out);
    // A row built without an entry writes empty fields, except for the time, which has no empty
    // form and appears as the minimum date.
    ActivationStatus empty;
    empty.WriteTo(out);
    EXPECT_EQ(out.str(),
              "EndpointSerialNumber,EncoderSerialNumber,EndpointStatus,NetworkStatus,MeterStatus,ActivationTime,"
              "LastRegisterRead\n"
              "1100,E,1,Good,Good,Good,03/05/2024 06:07:08,42\n"
              ",,,,,01/01/0001 00:00:00,\n");
}
