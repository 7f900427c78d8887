// The response envelope: its JSON forms as golden texts, the value store the
// mappers write into, and the prepared billing-unit warning.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Exceptions.hpp"
#include "domain/json/JsonNaming.hpp"
#include "domain/records/DeviceParameterMultiValue.hpp"
#include "platform/model/FlowRateModel.hpp"
#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/MeterAttributesModel.hpp"
#include "viewmodel/response/DataLogResponse.hpp"
#include "viewmodel/response/Messages.hpp"
#include "viewmodel/response/RecordJson.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

using namespace Varnok;
using namespace Varnok::Ostrel::ViewModel;
using Varnok::Ostrel::Model::CodedError;
using Varnok::Ostrel::Model::DeviceAction;
using Varnok::Ostrel::Model::DeviceParameter;
using Varnok::Ostrel::Model::DeviceParameterMultiValue;
using Varnok::Ostrel::Model::GroupAndOrder;
using Varnok::Ostrel::Model::SingleDeviceParameter;
namespace PM = Varnok::Pelagon::Model;
using Varnok::Pelagon::PelagonCoreKey;

namespace {

// StackTrace and Source are filled in on purpose: the golden texts expect both as null, which
// proves that they are withheld when the error is written. Reason and Severity stay at their
// defaults, null and "Error".
CodedError TimeoutError() {
    CodedError error;
    error.Code = "DI-102";
    error.Message = "Communication timed out.";
    error.Action = "Read";
    error.ExceptionMessage = "The operation has timed out.";
    error.StackTrace = "at Read()";
    error.Source = "ostrel";
    error.Data = std::map<std::string, std::string>{{"Link", "Settings"}};
    return error;
}

// A response starts out with status Error, so one that is never completed can't pass for a
// success. Error is written even when null, while unset members such as Device and SerialNumber
// are left out.
TEST(ResponseJsonTest, NewResponsesInTheirForms) {
    EXPECT_EQ(ReadResponse().ToJsonText(JsonForm::Host()),
              R"({"Parameters":[],"Actions":[],"Status":"Error","Error":null})");
    CanceledResponse canceled;
    canceled.Status = ResponseStatus::Success;
    // The cancel form writes the status as its number, so Success becomes 2. The save form below
    // writes the name instead.
    EXPECT_EQ(canceled.ToJsonText(JsonForm::Cancel()), R"({"Status":2,"Error":null})");
    EXPECT_EQ(IrCommandResponse().ToJsonText(JsonForm::Save()), R"({"Status":"Error","Error":null})");
    // The valve response keeps its parameters one level down, in a nested Update object, and an
    // empty one still shows its empty list.
    EXPECT_EQ(ValveActionResponse().ToJsonText(JsonForm::Host()),
              R"({"Update":{"Parameters":[]},"Status":"Error","Error":null})");
    EXPECT_EQ(GetPortsResponse().ToJsonText(JsonForm::Host()),
              R"({"Ports":[],"CurrentPort":"","Status":"Error","Error":null})");
    // The extraction's own two members, under "Data", before the envelope.
    EXPECT_EQ(
        DataLogResponse().ToJsonText(JsonForm::Host()),
        R"({"Data":)" + Ostrel::Domain::Model::DataExtraction().ToJson().dump() + R"(,"Status":"Error","Error":null})");
    EXPECT_EQ(OperatingModeActionResponse().ToJsonText(JsonForm::Host()),
              R"({"ActionType":null,"Status":"Error","Error":null})");
}

// The response's own ActionType is set, yet it must not appear in the text. This form is limited
// to the envelope members and is also what Json() gives for this kind of response.
TEST(ResponseJsonTest, EnvelopeFormWritesOnlyTheEnvelopeInCamelCase) {
    OperatingModeActionResponse response;
    response.ActionType = "Start";
    response.Status = ResponseStatus::Success;
    response.Device = "Teskar Endpoint";
    // The hexadecimal code is written as a plain decimal number: 0x0600 is 6 × 256 = 1536.
    response.ProductCode = 0x0600;
    response.SerialNumber = 80000000;
    response.Error = TimeoutError();
    // AddMessage returns the response, so calls can be chained. An empty optional adds nothing,
    // which leaves one entry in the golden list.
    response.AddMessage(Message::Severity::info, "Started").AddMessage(std::nullopt);
    // Camel case reaches into the error's data map, where the key "Link" becomes "link", but the
    // text values stay as they are. StackTrace and Source were set by the helper and still come
    // out as null.
    EXPECT_EQ(response.Json(), R"({
  "status": "success",
  "device": "Teskar Endpoint",
  "productCode": 1536,
  "serialNumber": 80000000,
  "error": {
    "code": "DI-102",
    "message": "Communication timed out.",
    "action": "Read",
    "reason": null,
    "severity": "Error",
    "exceptionMessage": "The operation has timed out.",
    "stackTrace": null,
    "source": null,
    "data": {
      "link": "Settings"
    }
  },
  "messages": [
    {
      "severity": "info",
      "message": "Started"
    }
  ]
})");
}

TEST(ResponseJsonTest, HostFormWritesParametersByRunTimeKindAndKeepsTheError) {
    ReadResponse response;
    auto single = std::make_shared<SingleDeviceParameter>();
    single->Name = "Endpoint.Parameter.Serial-Number";
    single->SetGroupAndOrder(GroupAndOrder::Endpoint);
    single->Value = "80000000";
    response.Parameters().Add(single);
    // A null entry must leave no trace: the golden list holds the two real parameters with no null
    // between them.
    response.Parameters().Add(nullptr);
    // Both parameters sit in one list of base pointers, yet the output follows the run-time kind:
    // the single one has a Units member, while the multi-value one has none and writes its value
    // as an object.
    auto multi = std::make_shared<DeviceParameterMultiValue>();
    multi->Name = "Endpoint.Parameter.Signal-Strength";
    multi->ValueType = "signal-strength";
    // The map keeps the order given here, RSRP before Bars, and mixes a text with a number, so
    // each entry is written by its own kind.
    multi->Value = Ostrel::Model::UntypedMap{{"RSRP", "-95 dBm"}, {"Bars", 1}};
    response.Parameters().Add(multi);
    auto action = std::make_shared<DeviceAction>();
    action->Name = "Device.Action.Read-Device";
    action->Method = "readDevice";
    action->Enabled = true;
    response.Actions().Add(action);
    response.Drissellcd = std::make_shared<DrissellcdData>();
    // Creating the block without filling it gives an object of zeros. The blocks left unset are
    // written as null and not dropped, so the Drissellcd object shows its full set of members.
    response.Drissellcd->AlarmConfiguration.emplace();
    response.Device = "Drissel LCD";
    response.Error = TimeoutError();
    response.AddMessage(Message::Severity::warning, "Check");

    // Names keep their declared capitals here, and the data key stays "Link", but "messages" and
    // its members are lower case even in this form. Device appears because it was set, and the
    // unset ProductCode and SerialNumber are left out.
    EXPECT_EQ(
        response.ToJsonText(JsonForm::Host()),
        R"({"Parameters":[)"
        R"({"Value":"80000000","Units":null,"Name":"Endpoint.Parameter.Serial-Number","Group":"Endpoint","OrderName":0,"OrderGroup":1100,"ValueType":"string","Tags":null,"Permission":null},)"
        R"({"Value":{"RSRP":"-95 dBm","Bars":1},"Name":"Endpoint.Parameter.Signal-Strength","Group":null,"OrderName":0,"OrderGroup":0,"ValueType":"signal-strength","Tags":null,"Permission":null}],)"
        R"("Actions":[{"Name":"Device.Action.Read-Device","Group":null,"Method":"readDevice","Enabled":true,"OrderName":0,"OrderGroup":0,"Permission":null,"Cancelable":false}],)"
        R"("Drissellcd":{"AlarmConfiguration":{"ReverseFlowThreshold":0,"LeakThreshold":0,"NoUsageThreshold":0,"NoUsageTime":0,"TemperatureControl":0,"LowTemperatureSetPoint":0,"HighTemperatureSetPoint":0,"Alarms":0},)"
        R"("MagneticTamperSet":null,"ManufacturingInformation":null,"MeterConfiguration":null,"MeterReading":null,"OutputDefinition":null,"SensorLevels":null},)"
        R"("Status":"Error","Device":"Drissel LCD",)"
        R"("Error":{"Code":"DI-102","Message":"Communication timed out.","Action":"Read","Reason":null,"Severity":"Error","ExceptionMessage":"The operation has timed out.","StackTrace":null,"Source":null,"Data":{"Link":"Settings"}},)"
        R"("messages":[{"severity":"warning","message":"Check"}]})");
}

// The switch to numbers covers nested enumerations as well as the status: Failed becomes 1, and
// the message's warning severity becomes 2. The member names keep the casing of the host form.
TEST(ResponseJsonTest, CancelFormWritesEnumerationsAsNumbers) {
    CanceledResponse response;
    response.Status = ResponseStatus::Failed;
    response.AddMessage(Message::Severity::warning, "x");
    EXPECT_EQ(response.ToJsonText(JsonForm::Cancel()),
              R"({"Status":1,"Error":null,"messages":[{"severity":2,"message":"x"}]})");
}

// Capitals at the start are lowered up to the one that begins the next word. In "URLValue" the U,
// R and L are lowered, and V stays because a small letter follows it, giving "urlValue". "ID" has
// no following word, so both letters are lowered, and a name that already starts small is
// unchanged.
TEST(ResponseJsonTest, CamelCaseRule) {
    const std::pair<const char*, const char*> cases[] = {{"ExceptionMessage", "exceptionMessage"},
                                                         {"ID", "id"},
                                                         {"SerialNumber", "serialNumber"},
                                                         {"status", "status"},
                                                         {"URLValue", "urlValue"},
                                                         {"A", "a"}};
    for (const auto& [declared, camel] : cases) {
        EXPECT_EQ(Ostrel::Domain::JsonName(declared, Ostrel::Domain::JsonNaming::CamelCase), camel) << declared;
    }
}

// Reading is refused, but writing a null pointer is allowed and gives JSON null, so a caller may
// pass an absent parameter.
TEST(ResponseJsonTest, ReadingThroughTheConverterIsRefused) {
    EXPECT_THROW(PolymorphicWriteOnlyJsonConverter<DeviceParameter>::Read(JsonValue::object()), NotSupportedException);
    EXPECT_EQ(PolymorphicWriteOnlyJsonConverter<DeviceParameter>::Write(nullptr, JsonForm::Host()), JsonValue(nullptr));
}

// The source also carries a device name and a message, to show what is left behind. The valve
// response keeps its own device name, and its message list stays unset. The parameters land in the
// nested Update object, not at the top level.
TEST(ResponseJsonTest, UpdateValuesTakesOverParametersStatusAndErrorOnly) {
    ReadResponse read;
    read.Parameters().Add(std::make_shared<SingleDeviceParameter>());
    read.Status = ResponseStatus::Success;
    read.Error = TimeoutError();
    read.Device = "Teskar Endpoint";
    read.AddMessage(Message::Severity::info, "read");
    ValveActionResponse valve;
    valve.Device = "Kavlo Plus Valve";
    valve.UpdateValues(read);
    EXPECT_EQ(valve.Update().Parameters().size(), 1u);
    EXPECT_EQ(valve.Status, ResponseStatus::Success);
    EXPECT_EQ(valve.Error, read.Error);
    EXPECT_EQ(valve.Device, "Kavlo Plus Valve");
    EXPECT_FALSE(valve.Messages);
}

// Values are filed under the key that each model carries, and a lookup without a key uses the one
// belonging to the requested type. Null entries in the list are skipped.
TEST(ValueStoreTest, FilesByKeyInOrderAndReadsByKind) {
    ReadResponse response;
    auto first = std::make_shared<PM::FlowRateModel>();
    auto second = std::make_shared<PM::FlowRateModel>();
    response.AddValues({first, nullptr, second});
    response.AddValue(std::make_shared<PM::MeterAttributesModel>());

    EXPECT_EQ(response.GetValue<PM::FlowRateModel>(), first);
    EXPECT_EQ(response.GetValues<PM::FlowRateModel>(),
              (std::vector<std::shared_ptr<PM::FlowRateModel>>{first, second}));
    // Asking for the wrong type under an occupied key has two outcomes: the single lookup returns
    // null, while the list lookup throws. Code that treats the two as interchangeable would have
    // to handle the exception.
    EXPECT_EQ(response.GetValue<PM::FlowTotalizerModel>(PelagonCoreKey::FlowRate), nullptr);
    EXPECT_THROW(response.GetValues<PM::FlowTotalizerModel>(PelagonCoreKey::FlowRate), InvalidCastException);
    // With nothing filed under the type's own key, neither lookup throws: one gives null and the
    // other an empty list.
    EXPECT_EQ(response.GetValue<PM::FlowTotalizerModel>(), nullptr);
    EXPECT_TRUE(response.GetValues<PM::FlowTotalizerModel>().empty());
    // The size counts keys, not values: three models are stored, two of them under the flow-rate
    // key.
    EXPECT_EQ(response.Values().size(), 2u);
    // Values never reach the JSON.
    EXPECT_EQ(response.Json(), "{\n  \"status\": \"error\",\n  \"error\": null\n}");
}

TEST(ValueStoreTest, FirstValueOfAnotherKindGivesNullEvenWithALaterMatch) {
    ReadResponse response;
    auto totalizer = std::make_shared<PM::FlowTotalizerModel>();
    // Overwriting the key files a totalizer under the flow-rate key, ahead of the genuine
    // flow-rate model added next.
    totalizer->PelagonData::Key = PelagonCoreKey::FlowRate;
    response.AddValue(totalizer);
    response.AddValue(std::make_shared<PM::FlowRateModel>());
    // The lookup checks the first value under the key and stops there. It doesn't search on for a
    // later one of the right type, so the order of adding decides the result.
    EXPECT_EQ(response.GetValue<PM::FlowRateModel>(), nullptr);
}

// The interface hands out the response's own list and not a copy, so a parameter added through it
// is visible on the response.
TEST(ValueStoreTest, MappersAddParametersThroughTheInterface) {
    ReadResponse response;
    Ostrel::Mapping::IReadResponse& mapped = response;
    mapped.Parameters().Add(std::make_shared<SingleDeviceParameter>());
    EXPECT_EQ(response.Parameters().size(), 1u);
}

TEST(ValueStoreTest, TheInterfaceFilesListsAndRemovesInOrder) {
    ReadResponse response;
    Ostrel::Mapping::IReadResponse& mapped = response;
    const auto rate = std::make_shared<PM::FlowRateModel>();
    const auto firstTotal = std::make_shared<PM::FlowTotalizerModel>();
    const auto secondTotal = std::make_shared<PM::FlowTotalizerModel>();
    mapped.AddValue(firstTotal);
    mapped.AddValue(rate);
    mapped.AddValue(nullptr);
    mapped.AddValue(secondTotal);
    // The listing goes key by key, in the order the keys were first filed, and by order of adding
    // within a key. The rate was added between the two totals but follows both, because their key
    // came first.
    EXPECT_EQ(mapped.AllValues(),
              (std::vector<Ostrel::Mapping::IReadResponse::DataPtr>{firstTotal, secondTotal, rate}));
    EXPECT_EQ(mapped.GetValues<PM::FlowTotalizerModel>(PelagonCoreKey::FlowTotalizer),
              (std::vector<std::shared_ptr<PM::FlowTotalizerModel>>{firstTotal, secondTotal}));
    EXPECT_EQ(mapped.GetValue<PM::FlowRateModel>(PelagonCoreKey::FlowRate), rate);
    EXPECT_THROW(mapped.GetValues<PM::FlowRateModel>(PelagonCoreKey::FlowTotalizer), InvalidCastException);
    // Removal clears all values under one key and leaves the others alone. Asking for the removed
    // key afterwards gives an empty list and no error.
    mapped.RemoveValues(PelagonCoreKey::FlowTotalizer);
    EXPECT_TRUE(mapped.SavedValues(PelagonCoreKey::FlowTotalizer).empty());
    EXPECT_EQ(response.GetValue<PM::FlowRateModel>(), rate);
    // Filed again after its removal, a key comes last.
    mapped.AddValue(firstTotal);
    EXPECT_EQ(mapped.AllValues(), (std::vector<Ostrel::Mapping::IReadResponse::DataPtr>{rate, firstTotal}));

    // The setters on the interface write straight to the response's members, and an empty message
    // is ignored here too, so one entry is counted below.
    mapped.SetDevice("Kavlo G2");
    mapped.AddMessage(Ostrel::Model::Message(Ostrel::Model::Message::Severity::warning, "check"))
        .AddMessage(std::nullopt);
    mapped.Actions().Add(std::make_shared<Ostrel::Model::DeviceAction>());
    EXPECT_EQ(response.Device, "Kavlo G2");
    ASSERT_TRUE(response.Messages);
    EXPECT_EQ(response.Messages->size(), 1u);
    EXPECT_EQ(response.Actions().size(), 1u);
}

// Builds a net-channel totalizer with a chosen unit and billing unit. The billing unit is stored
// indirectly, as 20 minus the bars, to match the twenty-digit text: a billing unit of 4 gives 16
// bars. It must lie between 0 and 20, since 21 would give -1 and wrap to 255 in the byte.
std::shared_ptr<PM::FlowTotalizerModel> Totalizer(PM::VolumeUnit unit, int32_t billingUnit) {
    auto model = std::make_shared<PM::FlowTotalizerModel>();
    model->ChannelID = static_cast<uint8_t>(PM::FlowTotalizerModel::AvailChannels::Net);
    model->Unit = unit;
    model->ResolutionExponent = 0;
    model->StringValue = std::string(20, '1');
    model->DisplayBillingBars = static_cast<uint8_t>(20 - billingUnit);
    return model;
}

// Sets nothing but the size, which the model holds as a 16-bit number and not as the enumeration,
// hence the cast.
std::shared_ptr<PM::MeterAttributesModel> Attributes(PM::MeterSize size) {
    auto model = std::make_shared<PM::MeterAttributesModel>();
    model->NominalSize = static_cast<uint16_t>(size);
    return model;
}

TEST(MessagesTest, InvalidConfigurationWarnsOnlyForABillingUnitTheMeterDoesNotAllow) {
    const auto size = PM::MeterSize::s5_8_or_5_8x3_4_or_15mm;
    // The table is keyed by size and unit together. at() throws if this pair has no row, so the
    // test relies on the row being present, and the assertion that follows guards the call to
    // front().
    const auto& allowed = *PM::FlowTotalizerModel::BillingUnitsXref().at({size, PM::VolumeUnit::USGallons});
    ASSERT_FALSE(allowed.empty());
    const int32_t good = allowed.front().Value;
    // The search starts at a permitted value and counts up until the row has no match, so the test
    // doesn't depend on the table's contents. If the row held 4, 5 and 6 and began with 4, bad
    // would end at 7.
    int32_t bad = good;
    while (std::any_of(allowed.begin(), allowed.end(), [&](const auto& v) { return v.Value == bad; })) ++bad;

    EXPECT_FALSE(Messages::InvalidConfiguration(Attributes(size), Totalizer(PM::VolumeUnit::USGallons, good)));
    const auto warning = Messages::InvalidConfiguration(Attributes(size), Totalizer(PM::VolumeUnit::USGallons, bad));
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->MessageSeverity, Message::Severity::warning);
    EXPECT_EQ(warning->MessageText,
              "An invalid value (Billing Units) has been programmed on your device.  Please contact Varnok Technical "
              "Support for assistance.");
    // A size and unit pair with no row at all.
    EXPECT_TRUE(
        Messages::InvalidConfiguration(Attributes(PM::MeterSize::sCustom), Totalizer(PM::VolumeUnit::USGallons, good)));

    // Each of these inputs lacks something the check needs. The result is then no warning, in
    // contrast to a complete pair with no table row, which does warn.
    auto noUnit = Totalizer(PM::VolumeUnit::USGallons, good);
    noUnit->Unit.reset();
    auto noBilling = Totalizer(PM::VolumeUnit::USGallons, good);
    noBilling->DisplayBillingBars.reset();
    // The forbidden billing unit is used here so that the silence can be put down to the missing
    // attributes; with attributes present, the same totalizer produced a warning above.
    EXPECT_FALSE(Messages::InvalidConfiguration(nullptr, Totalizer(PM::VolumeUnit::USGallons, bad)));
    EXPECT_FALSE(Messages::InvalidConfiguration(Attributes(size), nullptr));
    EXPECT_FALSE(Messages::InvalidConfiguration(std::make_shared<PM::MeterAttributesModel>(),
                                                Totalizer(PM::VolumeUnit::USGallons, bad)));
    EXPECT_FALSE(Messages::InvalidConfiguration(Attributes(size), noUnit));
    EXPECT_FALSE(Messages::InvalidConfiguration(Attributes(size), noBilling));
}

}  // namespace
