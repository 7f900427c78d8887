// The endpoint's read parameters: which models speak for the dial count, the
// serial number and the reading in each meter mode, also over models decoded
// from the simulated newer-platform endpoint's replies.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/model/FlowRateModel.hpp"
#include "platform/model/SecurityLockModels.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/SerialPacketSession.hpp"
#include "programming/MeterModeModel.hpp"
#include "programming/model/PulseInputConfigurationModel.hpp"
#include "programming/view/EndpointRead.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/CrossOverRawCommunications.hpp"

using namespace Varnok;
using namespace Varnok::Ostrel::Domain::Model::Pelagon::Data;
using Varnok::Ostrel::Domain::View::EndpointRead;
using Varnok::Pelagon::Model::CurrentMeterReadingModel;
using Varnok::Pelagon::Model::MeterIdTableModel;
using Bytes = std::vector<uint8_t>;
using Shown = std::vector<std::string>;

namespace {

// Each parameter as name, group, value type and value.
Shown Show(const std::vector<EndpointRead::ParameterPtr>& parameters) {
    // Goes through ToJson, so the text compared is what a client would receive. A missing field,
    // or a null in one of these four, throws and fails the test.
    Shown shown;
    for (const auto& p : parameters) {
        const auto json = p->ToJson();
        shown.push_back(json.at("Name").get<std::string>() + " | " + json.at("Group").get<std::string>() + " | " +
                        json.at("ValueType").get<std::string>() + " | " + json.at("Value").get<std::string>());
    }
    return shown;
}

// Passing nullopt gives a model that is present but has no dial count, which is a different case
// from leaving the model out.
std::shared_ptr<PulseInputConfigurationModel> Input(std::optional<uint8_t> dials) {
    auto model = std::make_shared<PulseInputConfigurationModel>();
    model->DialCount = dials;
    return model;
}

// Makes a table with a single entry, at index 0. An active index of 1 then points past it, which
// is how the "no active table entry" case is built.
std::shared_ptr<MeterIdTableModel> Table(uint8_t dials, std::string serial, int16_t active = 0) {
    auto model = std::make_shared<MeterIdTableModel>();
    model->ActiveIndex = active;
    model->MeterIdTable.push_back({.DialCount = dials, .MFieldSize = 0, .SerialNumber = std::move(serial)});
    return model;
}

// A value of 0 is a real reading and is shown; nullopt stands for a model that was read without a
// value.
std::shared_ptr<CurrentMeterReadingModel> Reading(std::optional<uint32_t> value) {
    auto model = std::make_shared<CurrentMeterReadingModel>();
    model->Value = value;
    return model;
}

std::shared_ptr<MeterModeModel> Mode(std::optional<uint8_t> mode) {
    auto model = std::make_shared<MeterModeModel>();
    model->Mode = mode;
    return model;
}

// The two dial texts differ in number and group, 6 under Endpoint and 8 under Meter, so a wrong
// source cannot pass as the right one.
constexpr const char* QxnDials = "Endpoint.Parameter.Number-of-Dials | Endpoint | string | 6";
constexpr const char* TableDials = "Endpoint.Parameter.Number-of-Dials | Meter | string | 8";
constexpr const char* Serial = "Endpoint.Parameter.Serial-Number | Meter | string | 22223333";
constexpr const char* RawReading = "Endpoint.Parameter.Current-Raw-Meter-Reading | Endpoint | number | 4321";

}  // namespace

// Mode 1 takes the dials from the pulse input. With another mode, even an undefined or empty one,
// the dials and serial number come from the meter-id table. Without a mode model just the reading
// is shown.
TEST(EndpointRead, EachMeterModeShowsItsOwnSources) {
    struct Case {
        const char* why;
        EndpointRead::DataPtr mode;  // null: no meter-mode model
        std::vector<EndpointRead::DataPtr> rest;
        Shown shown;
    };
    // Makes new models on each call, so the cases share none. With all three sources present, the
    // mode alone decides which are shown.
    const auto all = [] { return std::vector<EndpointRead::DataPtr>{Input(6), Table(8, "22223333"), Reading(4321)}; };
    const Case cases[] = {
        {"register pulse", Mode(1), all(), {QxnDials, RawReading}},
        {"encoder", Mode(0), all(), {TableDials, Serial, RawReading}},
        {"reed switch", Mode(2), all(), {TableDials, Serial, RawReading}},
        {"an undefined mode", Mode(9), all(), {TableDials, Serial, RawReading}},
        {"no meter mode", nullptr, all(), {RawReading}},
        {"a meter mode without a value", Mode(std::nullopt), all(), {TableDials, Serial, RawReading}},
        {"register pulse without dials",
         Mode(1),
         {Input(std::nullopt), Table(8, "22223333"), Reading(4321)},
         {RawReading}},
        {"register pulse without a pulse input", Mode(1), {Table(8, "22223333"), Reading(4321)}, {RawReading}},
        {"a blank serial number", Mode(0), {Table(8, " \t "), Reading(4321)}, {TableDials, RawReading}},
        {"an empty serial number", Mode(0), {Table(8, "")}, {TableDials}},
        {"no active table entry", Mode(0), {Table(8, "22223333", 1), Reading(4321)}, {RawReading}},
        {"no meter-id table", Mode(0), {Input(6), Reading(4321)}, {RawReading}},
        {"a reading model without a value",
         Mode(0),
         {Table(8, "22223333"), Reading(std::nullopt)},
         {TableDials, Serial}},
        {"a reading of 0",
         Mode(1),
         {Reading(0)},
         {"Endpoint.Parameter.Current-Raw-Meter-Reading | Endpoint | number | 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        auto data = c.rest;
        // Puts the mode after the first model, so it is found without leading the list. This needs
        // at least one model in rest, which all the cases have.
        if (c.mode) data.insert(data.begin() + 1, c.mode);
        EXPECT_EQ(Show(EndpointRead::ToDeviceParameters(data)), c.shown);
    }
    EXPECT_TRUE(EndpointRead::ToDeviceParameters({}).empty());
}

// Later duplicates disagree on purpose: mode 0, 9 dials and reading 1 would each change the text.
// The table is passed over because the first mode is 1.
TEST(EndpointRead, TheFirstModelOfEachKindSpeaks) {
    const std::vector<EndpointRead::DataPtr> data = {Mode(1),    Reading(4321),       Input(6), Mode(0), Input(9),
                                                     Reading(1), Table(8, "22223333")};
    EXPECT_EQ(Show(EndpointRead::ToDeviceParameters(data)), (Shown{QxnDials, RawReading}));
    // Whole records, as the read screen writes them.
    EXPECT_EQ(EndpointRead::ToDeviceParameters({Reading(4321)})[0]->ToJson().dump(),
              R"({"Name":"Endpoint.Parameter.Current-Raw-Meter-Reading","Group":"Endpoint","OrderName":0,)"
              R"("OrderGroup":1100,"ValueType":"number","Tags":null,"Permission":null,"Value":"4321","Units":null})");
}

namespace {

// Runs the read over a simulated device instead of hand-built models. The session sits on one end
// of the cross-over channel and the device on the other.
class EndpointReadOverSimulator : public ::testing::Test {
protected:
    // The device has to be attached before a request is sent, or nothing would answer it.
    EndpointReadOverSimulator() { device.AttachTo(host->CrossCommunications()); }

    // Loads the device with the same data for both tests apart from the mode, so a difference in
    // the result comes from the mode alone.
    Shown ReadAndShow(uint8_t meterMode) {
        using namespace Varnok::Pelagon;
        device.SetValue(PelagonExtendedKey::MeterMode.Value(), {meterMode});
        // Channel 0, reading 4321, 6 dials.
        device.SetValue(0x0044, {0x01, 0x01, 0x00, 0x02, 0x04, 0xE1, 0x10, 0x00, 0x00, 0x04, 0x01, 0x06});
        // The 8 is the dial count expected from the table, unlike the 6 in the pulse input's
        // value.
        Bytes table = {0x00, 0x00, 8, 0};
        const std::string serial = "2222333344445555";
        table.insert(table.end(), serial.begin(), serial.end());
        // The closing zero byte must not show up in the serial number: the encoder test expects
        // just the sixteen digits.
        table.push_back(0);
        device.SetValue(PelagonExtendedKey::MeterIdTable.Value(), table);
        // The low byte comes first: 0x10E1 is 4321, the same reading as in the pulse input's
        // value.
        device.SetValue(PelagonCoreKey::CurrentMeterReading.Value(), {0xE1, 0x10, 0x00, 0x00});

        // One request for the four keys; each model decoded from the one reply, as the read's mappers do.
        PelagonPacketBuilder request;
        request.Parameters.Add(PelagonExtendedKey::MeterMode)
            .Add(PulseInputConfigurationModel::Key)
            .Add(PelagonExtendedKey::MeterIdTable)
            .Add(PelagonCoreKey::CurrentMeterReading);
        session.Send(request);
        const std::shared_ptr<const PelagonPacket> reply = session.Receive();
        // EXPECT is used because ASSERT would need a function that returns void.
        EXPECT_NE(reply, nullptr);
        const std::vector<EndpointRead::DataPtr> models = {
            std::make_shared<MeterModeModel>(reply), std::make_shared<PulseInputConfigurationModel>(reply),
            std::make_shared<MeterIdTableModel>(reply), std::make_shared<CurrentMeterReadingModel>(reply)};
        return Show(EndpointRead::ToDeviceParameters(models));
    }

    Testing::ManualClock clock;
    std::shared_ptr<Communication::CrossOverRawCommunications> host =
        std::make_shared<Communication::CrossOverRawCommunications>();
    Testing::SimulatedPelagonDevice device;
    // Members are built in the order they are declared, so host and clock must stay above the
    // session that takes them.
    Varnok::Pelagon::SerialPacketSession session{host, std::make_shared<Testing::RecordingLog>(), clock};
};

}  // namespace

TEST_F(EndpointReadOverSimulator, RegisterPulseModeShowsThePulseInputsDials) {
    EXPECT_EQ(ReadAndShow(1), (Shown{QxnDials, RawReading}));
}

// The serial number here has sixteen digits, so it is written out instead of using the shorter
// Serial text.
TEST_F(EndpointReadOverSimulator, EncoderModeShowsTheMeterIdTable) {
    EXPECT_EQ(ReadAndShow(0),
              (Shown{TableDials, "Endpoint.Parameter.Serial-Number | Meter | string | 2222333344445555", RawReading}));
}
