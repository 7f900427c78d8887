// The read parameter builders: what each shows, and when it shows nothing.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/records/DeviceParameterMultiValue.hpp"
#include "platform/model/FlowRateModel.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "sim/platform/KeyModelPackets.hpp"
#include "viewmodel/response/RecordJson.hpp"
#include "viewmodel/response/ResponseKinds.hpp"
#include "viewmodel/view/Parameters.hpp"

using namespace Varnok;
using namespace Varnok::Ostrel;
using Domain::View::ParameterPtr;
using Domain::View::Parameters;
using Domain::View::PelagonParameters;
using ViewModel::JsonForm;
namespace PM = Varnok::Pelagon::Model;

namespace {

// Checks the builders that turn device values into display parameters: the text, name and group
// they give, and the inputs for which they return null. This helper writes a parameter through the
// polymorphic converter, so the members of its concrete type appear, and is used where the full
// layout matters. Shown reads just the value of a single-value parameter and serves the many short
// checks. Inputs are plain values, models filled in by hand, or a flow rate model made from a
// built packet, and the small factory functions between the tests prepare the last two.
std::string Json(const ParameterPtr& parameter) {
    return ViewModel::PolymorphicWriteOnlyJsonConverter<Ostrel::Model::DeviceParameter>::Write(parameter,
                                                                                               JsonForm::Host())
        .dump();
}

// Gives the marker text for a null pointer, a parameter of another type or a missing value, so a
// failed check prints a mismatch and does not crash.
std::string Shown(const ParameterPtr& parameter) {
    const auto* single = dynamic_cast<const Ostrel::Model::SingleDeviceParameter*>(parameter.get());
    return single && single->Value ? *single->Value : "<none>";
}

// The first argument is RSRP and the second RSSI. With both given, only the -95 is shown and
// graded, and the -70 leaves no trace in the JSON.
TEST(ParametersTest, SignalStrengthPrefersRsrpAndGradesIt) {
    EXPECT_EQ(Json(Parameters::SignalStrength(-95, -70)),
              R"({"Value":{"RSRP":"-95 dBm","Bars":1,"SignalStrength":"Mid Cell"},)"
              R"("Name":"Endpoint.Parameter.Signal-Strength","Group":"Endpoint","OrderName":0,"OrderGroup":1100,)"
              R"("ValueType":"signal-strength","Tags":null,"Permission":null})");
    // Without RSRP the builder falls back to RSSI. The cast is needed to reach the several named
    // values, which Shown cannot read.
    const auto rssi =
        std::dynamic_pointer_cast<Ostrel::Model::DeviceParameterMultiValue>(Parameters::SignalStrength({}, -85));
    ASSERT_TRUE(rssi);
    EXPECT_EQ(Ostrel::Model::Json(*rssi->Value).dump(), R"({"RSSI":"-85 dBm","Bars":2,"SignalStrength":"Good"})");
    // With neither measurement there is nothing to grade, so no parameter is made.
    EXPECT_EQ(Parameters::SignalStrength({}, {}), nullptr);
}

TEST(ParametersTest, OperatingModeByName) {
    // Mode 12 still has a name while 13 and 255 do not. An unnamed mode is shown as "Unknown" and
    // does not make the parameter disappear.
    const std::pair<std::uint16_t, const char*> cases[] = {
        {0, "Sleep"}, {1, "Paused"}, {9, "Accelerated Data"}, {12, "Manufacturing"}, {13, "Unknown"}, {255, "Unknown"}};
    for (const auto& [mode, name] : cases) EXPECT_EQ(Shown(Parameters::EndpointOperatingMode(mode)), name) << mode;
    EXPECT_EQ(Json(Parameters::EndpointOperatingMode(13)),
              R"({"Value":"Unknown","Units":null,"Name":"Endpoint.Parameter.Operating-Mode","Group":"Endpoint",)"
              R"("OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":null,"Permission":null})");
}

TEST(ParametersTest, TextBuildersShowNothingForABlankText) {
    using Builder = std::function<ParameterPtr(const Domain::View::Text&)>;
    // The four builders share one signature, so the same blank inputs can be run through each of
    // them.
    const std::vector<std::pair<const char*, Builder>> builders{{"carrier", Parameters::EndpointCarrier},
                                                                {"name", Parameters::EndpointCellEndpointName},
                                                                {"serial", Parameters::EndpointSerialNumber},
                                                                {"status", Parameters::EndpointStatus}};
    for (const auto& [what, build] : builders) {
        EXPECT_EQ(build(std::nullopt), nullptr) << what;
        EXPECT_EQ(build(""), nullptr) << what;
        // Whitespace alone counts as blank, so a test for an empty string would not be enough in
        // the builders.
        EXPECT_EQ(build(" \t"), nullptr) << what;
        EXPECT_EQ(Shown(build("x")), "x") << what;
    }
    EXPECT_EQ(
        Json(Parameters::EndpointCarrier("Verizon")),
        R"({"Value":"Verizon","Units":null,"Name":"Endpoint.Parameters.Carrier","Group":"Endpoint","OrderName":0,)"
        R"("OrderGroup":1100,"ValueType":"string","Tags":"KVAL","Permission":"KVAL:OST:TeskarEndpoint:Parameters"})");
    EXPECT_EQ(Parameters::EndpointStatus("Tamper")->ValueType, "status");
}

// Unlike the text builders above, these make a parameter even when the value is missing, as the
// ValveMode call with no value shows.
TEST(ParametersTest, ValveBuildersAlwaysShowTheirArgument) {
    const std::vector<std::tuple<ParameterPtr, const char*, const char*>> cases{
        {Parameters::ValveSerialNumber("123"), "Valve.Parameter.Serial-Number", "string"},
        {Parameters::ValveFirmwareVersion("123"), "Device.Parameter.Firmware-Version", "string"},
        {Parameters::ValvePosition("123"), "Valve.Parameter.Position", "string"},
        {Parameters::ValveBatteryLife("123"), "Valve.Parameter.Battery-Life", "battery-life"},
        {Parameters::ValveStatus("123"), "Valve.Parameter.Status-Indicators", "status"},
        {Parameters::ValveMode("123"), "Valve.Parameter.Operating-Mode", "string"}};
    for (const auto& [parameter, name, type] : cases) {
        EXPECT_EQ(parameter->Name, name);
        EXPECT_EQ(parameter->ValueType, type) << name;
        EXPECT_EQ(parameter->OrderGroup, 1400) << name;
        EXPECT_EQ(Shown(parameter), "123") << name;
    }
    EXPECT_NE(Parameters::ValveMode(std::nullopt), nullptr);
    // Zero is a real reading and must not be taken for a missing one.
    EXPECT_EQ(Shown(Parameters::EndpointReading(0)), "0");
    // The largest 32-bit unsigned value; formatting it as a signed number would give -1.
    EXPECT_EQ(Shown(Parameters::EndpointReading(4294967295u)), "4294967295");
}

// A null argument leaves that version unset, which lets a case describe a model with only one of
// the two.
std::shared_ptr<PM::FirmwareVersionModel> Firmware(const char* arm, const char* asic) {
    auto model = std::make_shared<PM::FirmwareVersionModel>();
    if (arm) model->ArmVersion = PM::FirmwareVersion().Parse(arm);
    if (asic) model->AsicVersion = PM::FirmwareVersion().Parse(asic);
    return model;
}

TEST(ParametersTest, FirmwareVersionFromTheTwoModels) {
    struct Case {
        std::shared_ptr<PM::FirmwareVersionModel> Model;
        std::optional<std::string> Full;
        // No value means that both builders must return null.
        std::optional<std::string> Shown;
    };
    // In the first case the two parsed versions win over the full text "9.9.9". With only the ASIC
    // version the full text is used, as it is with no model at all. A full text of spaces counts
    // as none.
    const std::vector<Case> cases{{Firmware("1.2.3", "4.5.6"), "9.9.9", "ARM 1.2.3 ASIC 4.5.6"},
                                  {Firmware("1.2.3", nullptr), std::nullopt, " 1.2.3"},
                                  {Firmware(nullptr, "4.5.6"), "2.0.1 build", "2.0.1 build"},
                                  {nullptr, "2.0.1 build", "2.0.1 build"},
                                  {nullptr, "  ", std::nullopt},
                                  {nullptr, std::nullopt, std::nullopt}};
    for (const auto& c : cases) {
        ViewModel::ReadResponse response;
        // Also runs for the cases whose model is null, so AddValue has to accept a null pointer.
        response.AddValue(c.Model);
        if (c.Full) response.AddValue(std::make_shared<PM::FirmwareVersionStringModel>(*c.Full));
        const auto kavlo = Parameters::KavloFirmwareVersion(response);
        const auto endpoint = Parameters::EndpointFirmwareVersion(response);
        if (!c.Shown) {
            EXPECT_EQ(kavlo, nullptr);
            EXPECT_EQ(endpoint, nullptr);
            // Skips the checks below, which dereference both parameters.
            continue;
        }
        ASSERT_TRUE(kavlo && endpoint) << *c.Shown;
        EXPECT_EQ(Shown(kavlo), *c.Shown);
        EXPECT_EQ(kavlo->Name, "Device.Parameter.Firmware-Version");
        EXPECT_EQ(kavlo->Group, "Kavlo");
        EXPECT_EQ(endpoint->Group, "Endpoint");
        EXPECT_EQ(Shown(endpoint), *c.Shown);
    }
}

// Each builder is tried with no model, then with a model whose value is unset, then with the value
// filled in. The same object is reused, so the null checks must come before the assignment.
TEST(ParametersTest, ModelBuildersNeedTheirValue) {
    auto attrs = std::make_shared<PM::MeterAttributesModel>();
    EXPECT_EQ(Parameters::MeterSize(nullptr), nullptr);
    EXPECT_EQ(Parameters::MeterSize(attrs), nullptr);
    attrs->NominalSize = static_cast<uint16_t>(PM::MeterSize::s3_4_or_20mm);
    const auto size = Parameters::MeterSize(attrs);
    EXPECT_EQ(size->Name, "Kavlo.Parameter.Meter-Size");
    EXPECT_EQ(size->Group, "Kavlo");
    EXPECT_EQ(Shown(size), "3/4\" or 20mm");

    auto imei = std::make_shared<PM::ModemImeiModel>();
    EXPECT_EQ(Parameters::ModemImei(nullptr), nullptr);
    EXPECT_EQ(Parameters::ModemImei(imei), nullptr);
    imei->Imei = "356938035643809";
    const auto shown = Parameters::ModemImei(imei);
    EXPECT_EQ(Shown(shown), "356938035643809");
    EXPECT_EQ(shown->Tags, "KVAL");
    EXPECT_EQ(shown->Permission, "KVAL:OST:TeskarEndpoint:Parameters");
}

// Goes through a packet and does not set members directly, so the model decodes its own input.
// Passing no channel leaves that sub key out of the packet, which is different from sending
// channel 0.
std::shared_ptr<PM::FlowRateModel> FlowRate(std::optional<uint8_t> channel, uint16_t unit) {
    return std::make_shared<PM::FlowRateModel>(Testing::ReceivedPacket([&](Pelagon::PelagonPacketBuilder& b) {
        b.Parameters.AddSubKey(0x31, [&](Pelagon::PelagonSubKeyValueBuilder& s) {
            if (channel) s.Add(Pelagon::FlowRateSubKey::ChannelID, *channel);
            s.Add(Pelagon::FlowRateSubKey::Unit, unit);
        });
    }));
}

// The value 0x0A on channel 0 yields both texts, "Gallons" for the unit and "Minutes" for the
// time. The other two flow rates come first in the list and carry 21, so picking by position would
// use the wrong one.
TEST(ParametersTest, RateOfFlowFromTheChannelZeroFlowRate) {
    // Gallons per minute on channel 0, behind one without a channel and one on channel 1.
    const std::vector<PelagonParameters::DataPtr> data{std::make_shared<PM::MeterAttributesModel>(),
                                                       FlowRate(std::nullopt, 21), FlowRate(1, 21), FlowRate(0, 0x0A)};
    EXPECT_EQ(Shown(PelagonParameters::RateOfFlowUnit(data)), "Gallons");
    EXPECT_EQ(Shown(PelagonParameters::RateOfFlowTime(data)), "Minutes");
    EXPECT_EQ(PelagonParameters::RateOfFlowUnit(data)->Name, "Kavlo.Parameter.Rate-of-Flow-Unit");
    EXPECT_EQ(PelagonParameters::RateOfFlowTime(data)->Group, "Encoder");
    // Both have the right unit value but neither is on channel 0, so a missing channel is not
    // treated as zero.
    const std::vector<PelagonParameters::DataPtr> without{FlowRate(std::nullopt, 0x0A), FlowRate(1, 0x0A)};
    EXPECT_EQ(PelagonParameters::RateOfFlowUnit(without), nullptr);
    EXPECT_EQ(PelagonParameters::RateOfFlowTime({}), nullptr);
}

}  // namespace

namespace {

// With no reading the channel is still added, so the model has a channel but no value. That is a
// separate case from a model with no channels.
std::shared_ptr<PM::PressureModel> Pressure(std::optional<float> reading) {
    auto channel = std::make_shared<PM::PressureChannelModel>();
    channel->ChannelId = 0;
    channel->Unit = 1;
    channel->ValueFloat32 = reading;
    auto model = std::make_shared<PM::PressureModel>();
    model->AddChannel(channel);
    return model;
}

// Starts from one combination that works and then takes away one condition at a time, so each null
// result has a single cause.
TEST(ParametersTest, PressureNeedsTheSensorBitAndAReading) {
    const auto withSensor = std::make_shared<PM::QuorinFunctionalTypeModel>(uint16_t{0x8000});
    // Every bit except the highest, the exact opposite of 0x8000, so only that bit can decide the
    // outcome.
    const auto withoutSensor = std::make_shared<PM::QuorinFunctionalTypeModel>(uint16_t{0x7FFF});
    const auto shown = Parameters::Pressure(withSensor, Pressure(2.34f));
    ASSERT_TRUE(shown);
    // 2.34 is shown with one decimal. The unit name is taken from the model, so this check pins
    // the format and not the wording of the unit.
    EXPECT_EQ(Shown(shown), "2.3 " + Pressure(2.34f)->Channels().front()->UnitName());
    EXPECT_EQ(shown->Name, "Kavlo.Parameter.Pressure");
    EXPECT_EQ(shown->OrderGroup, 200);
    EXPECT_EQ(Parameters::Pressure(withoutSensor, Pressure(2.34f)), nullptr);
    EXPECT_EQ(Parameters::Pressure(nullptr, Pressure(2.34f)), nullptr);
    EXPECT_EQ(Parameters::Pressure(withSensor, nullptr), nullptr);
    EXPECT_EQ(Parameters::Pressure(withSensor, Pressure(std::nullopt)), nullptr);
    // No channels at all: the builder has to check for an empty list before it looks at the first
    // one.
    EXPECT_EQ(Parameters::Pressure(withSensor, std::make_shared<PM::PressureModel>()), nullptr);
}

// The programming layer's meter-mode model as the builder sees it.
struct MeterMode {
    // Left unset by default, which is the case where the builder must return null.
    std::optional<uint8_t> Mode;
    // Returns the same text whether or not Mode is set, so a null parameter can only come from the
    // builder's own look at Mode.
    std::optional<std::string> EndpointType() const { return "Pulse/QXN Mode"; }
};

// The builder accepts this local struct, so it depends on the members Mode and EndpointType() and
// not on a particular model class.
TEST(ParametersTest, EndpointTypeNeedsAMode) {
    EXPECT_EQ(Parameters::EndpointType(std::shared_ptr<MeterMode>()), nullptr);
    EXPECT_EQ(Parameters::EndpointType(std::make_shared<MeterMode>()), nullptr);
    const auto shown = Parameters::EndpointType(std::make_shared<MeterMode>(MeterMode{1}));
    EXPECT_EQ(Shown(shown), "Pulse/QXN Mode");
    EXPECT_EQ(shown->Name, "Endpoint.Parameters.Endpoint-Interface");
    EXPECT_EQ(shown->Group, "Endpoint");
}

}  // namespace
