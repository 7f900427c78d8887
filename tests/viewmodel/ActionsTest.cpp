// The action catalogue: every member as a golden JSON text, and the rules
// the members share.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "viewmodel/view/Actions.hpp"

using namespace Varnok::Ostrel::ViewModel;

namespace {

// Pins the JSON text of the listed action builders, then checks three rules they share: a null
// result when a condition says the action is not shown, an enabled argument that touches one
// field, and no sharing of records between calls. The golden test fills a table from live builder
// calls, and one loop serializes each record and compares it with its text. The later tests call
// the builders directly and look at the records through the returned pointers. They use no
// fixture, so each builds the records it needs.
struct CatalogueCase {
    // The call as it would be typed in source, printed when a check fails. All cases go through
    // the same loop, so the reported source position alone would not tell which one failed. It is
    // written by hand and must be kept in step with the call beside it.
    const char* Member;
    // Built while the table is being filled, so every builder has run before the first comparison.
    // A builder that throws therefore ends the test with no case compared.
    Actions::ActionPtr Action;
    // Compared as text and not as parsed JSON, so member order counts, and so does the difference
    // between a member that is null and one that is absent.
    std::string Json;
};

// Renaming, moving or adding a member breaks a text here even when the values stay the same.
// Permission is written as null when there is none, while Title, Tags or Confirmation are simply
// missing from records that do not carry them. ExtractData and DataLogDownload show how close two
// records can be: their texts differ only in Permission, a string in the first and null in the
// second.
TEST(ActionsTest, EveryMemberAsGoldenJson) {
    // The text expected for a nested "Action" member. Cases splice it in after a prefix that ends
    // in "Action": and before a rest that starts with a closing brace or a comma. The ReadDevice()
    // case spells the same text out again, so a change to that record has to be made in both
    // places.
    const std::string Read =
        R"({"Name":"Device.Action.Read-Device","Group":"Actions","Method":"readDevice","Enabled":true,"OrderName":100,"OrderGroup":100,"Permission":null,"Cancelable":false,"Title":"Reading Device","Message":"Data processing in progress..."})";
    // In these texts each Group has one OrderGroup: Actions 100, Endpoint 1100, Radio 1200, Valve
    // 1400, Select-New-Position 1500 and Meter 1600. The raw strings hold what dump() writes, so
    // the line breaks in the ZeroTotalizer question stand as a backslash and an n, not as real
    // line breaks. The Name for ValveRehome contains an en dash, which dump() leaves as UTF-8, so
    // a plain hyphen typed there would not match.
    const std::vector<CatalogueCase> cases{
        {"ReadDevice()", Actions::ReadDevice(),
         std::string(
             R"({"Name":"Device.Action.Read-Device","Group":"Actions","Method":"readDevice","Enabled":true,"OrderName":100,"OrderGroup":100,"Permission":null,"Cancelable":false,"Title":"Reading Device","Message":"Data processing in progress..."})")},
        {"Program()", Actions::Program(),
         std::string(
             R"({"Name":"Endpoint.Action.Program-Device","Group":"Actions","Method":"ProgrammingModule.getProgramData","Enabled":true,"OrderName":200,"OrderGroup":100,"Permission":"OST:KavloPlusG2:KavloPlusG2,OST:KavloG2:KavloG2:Program,OST:KavloG2:KavloG2:ProgramDevice","Cancelable":false,"Title":"Loading Programming","Message":"Loading programming options in progress..."})")},
        {"EndpointProgram()", Actions::EndpointProgram(),
         std::string(
             R"({"Name":"Endpoint.Action.Program-Device","Group":"Actions","Method":"ProgrammingModule.getProgramData","Enabled":true,"OrderName":200,"OrderGroup":100,"Permission":"OST:TeskarEndpoint:TeskarEndpoint:ProgramDevice","Cancelable":false,"Title":"Loading Programming","Message":"Loading programming options in progress..."})")},
        {"ExtractData()", Actions::ExtractData(),
         std::string(
             R"({"Name":"Endpoint.Action.Extract-Data","Group":"Actions","Method":"extractData","Enabled":true,"OrderName":300,"OrderGroup":100,"Permission":"OST:KavloG2:KavloG2:ExtractData","Cancelable":false})")},
        {"DataLogDownload()", Actions::DataLogDownload(),
         std::string(
             R"({"Name":"Endpoint.Action.Extract-Data","Group":"Actions","Method":"extractData","Enabled":true,"OrderName":300,"OrderGroup":100,"Permission":null,"Cancelable":false})")},
        {"EndpointDataLogDownload()", Actions::EndpointDataLogDownload(),
         std::string(
             R"({"Name":"Endpoint.Action.Extract-Data","Group":"Meter","Method":"extractData","Enabled":true,"OrderName":300,"OrderGroup":1600,"Permission":null,"Cancelable":false})")},
        {"MeterActivate()", Actions::MeterActivate(),
         R"({"Name":"KavloG2.Action.Activate","Group":"Actions","Method":"OperatingModeModule.operatingModeActivate","Enabled":true,"OrderName":700,"OrderGroup":100,"Permission":"OST:KavloG2:KavloG2:Activate","Cancelable":true,"Action":)" +
             Read + R"(})"},
        {"StorageMode()", Actions::StorageMode(),
         R"({"Name":"Endpoint.Action.Storage-Mode","Group":"Actions","Method":"OperatingModeModule.operatingModeHibernate","Enabled":true,"OrderName":800,"OrderGroup":100,"Permission":"OST:KavloG2:KavloG2:StorageMode","Cancelable":true,"Action":)" +
             Read +
             R"(,"Title":"Updating Device to Storage Mode","Message":"Updating device to Storage mode in progress..."})"},
        {"EndpointHibernate(true)", Actions::EndpointHibernate(true),
         R"({"Name":"Endpoint.Action.Storage-Mode","Group":"Actions","Method":"OperatingModeModule.operatingModeHibernate","Enabled":true,"OrderName":800,"OrderGroup":100,"Permission":null,"Cancelable":false,"Action":)" +
             Read + R"(})"},
        {"ZeroTotalizer(true)",
         Actions::ZeroTotalizer(true), R"({"Name":"KavloG2.Action.Zero-Totalizer","Group":"Actions","Method":"MiscMeterModule.zeroTotalizer","Enabled":true,"OrderName":1400,"OrderGroup":100,"Permission":"OST:KavloG2:KavloG2:ZeroTotalizer","Cancelable":false,"Action":)" + Read + R"(,"Confirmation":{"Text":"Zeroing the totalizer will cause the Encoder Output and Visual Reading values to go to 0, losing all previous flow total data.\n\n Are you sure you want to zero out these values?","ConfirmButton":"Yes","CancelButton":"No"},"Acknowledgement":{"Text":"The totalizer and flow values have been zeroed out."}})"},
        {"ClearActiveAlarms(true)", Actions::ClearActiveAlarms(true),
         R"({"Name":"Device.Action.Clear-Alarms","Group":"Actions","Method":"AlarmsModule.getActiveAlarms","Enabled":true,"OrderName":1500,"OrderGroup":100,"Permission":"OST:KavloG2:KavloG2:ClearAlarms","Cancelable":false,"Action":)" +
             Read + R"(})"},
        {"EndpointClearActiveAlarms(true)", Actions::EndpointClearActiveAlarms(true),
         R"({"Name":"Device.Action.Clear-Alarms","Group":"Actions","Method":"AlarmsModule.getActiveAlarms","Enabled":true,"OrderName":1500,"OrderGroup":100,"Permission":"OST:TeskarEndpoint:TeskarEndpoint:ClearAlarms","Cancelable":false,"Action":)" +
             Read + R"(})"},
        {"ClearAlarms()", Actions::ClearAlarms(),
         R"({"Name":"Device.Action.Save","Group":"Actions","Method":"AlarmsModule.clearAlarms","Enabled":false,"OrderName":2700,"OrderGroup":100,"Permission":null,"Cancelable":false,"Action":)" +
             Read + R"(})"},
        {"SetProgramData()", Actions::SetProgramData(),
         R"({"Name":"Endpoint.Action.Save","Group":"Actions","Method":"ProgrammingModule.setProgramData","Enabled":false,"OrderName":2600,"OrderGroup":100,"Permission":null,"Cancelable":false,"Action":)" +
             Read + R"(,"Title":"Saving Programming","Message":"Saving programming changes in progress..."})"},
        {"EndpointActivation()", Actions::EndpointActivation(),
         R"({"Name":"Endpoint.Action.Activate","Group":"Radio","Method":"EndpointActionsModule.endpointActivation","Enabled":true,"OrderName":600,"OrderGroup":1200,"Permission":"OST:Teskar_Endpoint:Teskar_Endpoint:Activation,OST:TeskarEndpoint:TeskarEndpoint:Activate","Cancelable":false,"Action":)" +
             Read + R"(,"Title":"Activating Endpoint","ProgressEvent":"endpointActivationStatus"})"},
        {"EndpointStart()", Actions::EndpointStart(),
         R"({"Name":"Endpoint.Action.Start","Group":"Radio","Method":"OperatingModeModule.operatingModeStart","Enabled":true,"OrderName":1000,"OrderGroup":1200,"Permission":"OST:TeskarEndpoint:TeskarEndpoint:Start","Cancelable":false,"Action":)" +
             Read + R"(,"Acknowledgement":{"Text":"The endpoint was successfully started."}})"},
        {"EndpointPause()", Actions::EndpointPause(),
         R"({"Name":"Endpoint.Action.Pause","Group":"Radio","Method":"OperatingModeModule.operatingModePause","Enabled":true,"OrderName":1100,"OrderGroup":1200,"Permission":"OST:TeskarEndpoint:TeskarEndpoint:Pause","Cancelable":false,"Action":)" +
             Read + R"(,"Acknowledgement":{"Text":"The endpoint was successfully paused."}})"},
        {"EndpointStop()", Actions::EndpointStop(),
         R"({"Name":"Endpoint.Action.Stop","Group":"Radio","Method":"OperatingModeModule.operatingModeStop","Enabled":true,"OrderName":1200,"OrderGroup":1200,"Permission":"OST:TeskarEndpoint:TeskarEndpoint:Stop","Cancelable":false,"Action":)" + Read + R"(,"Confirmation":{"Text":"Stopping the endpoint suspends data profiling. All historical interval (profile) data will be cleared when the endpoint is restarted. Are you sure you want to STOP the endpoint?","ConfirmButton":"Yes","CancelButton":"No"},"Acknowledgement":{"Text":"The endpoint was successfully stopped."}})"},
        {"EndpointTestMode(true)", Actions::EndpointTestMode(true),
         R"({"Name":"Endpoint.Action.Test-Mode","Group":"Actions","Method":"OperatingModeModule.operatingModeTestMode","Enabled":true,"OrderName":1300,"OrderGroup":100,"Permission":"KVAL:OST:TeskarEndpoint:Actions","Tags":"KVAL","Cancelable":false,"Action":)" +
             Read + R"(,"Acknowledgement":{"Text":"The endpoint is now in test mode."}})"},
        {"EndpointForceRf(false)", Actions::EndpointForceRf(false),
         std::string(
             R"({"Name":"Endpoint.Action.Force-RF","Group":"Actions","Method":"EndpointActionsModule.forceRf","Enabled":false,"OrderName":2400,"OrderGroup":100,"Permission":"OST:TeskarEndpoint:TeskarEndpoint:ForceRF","Cancelable":false,"Title":"Running Network Session","ProgressEvent":"forceRfStatus"})")},
        {"EndpointForceRead()", Actions::EndpointForceRead(),
         R"({"Name":"Endpoint.Action.Force-Read","Group":"Meter","Method":"forceRead","Enabled":true,"OrderName":2100,"OrderGroup":1600,"Permission":"OST:TeskarEndpoint:TeskarEndpoint:ForceRead","Cancelable":false,"Action":)" +
             Read + R"(,"Title":"Reading Device","Message":"Data processing in progress..."})"},
        {"EndpointClockSync()", Actions::EndpointClockSync(),
         R"({"Name":"Endpoint.Action.Clock-Sync","Group":"Actions","Method":"clockSync","Enabled":true,"OrderName":2200,"OrderGroup":100,"Permission":"OST:TeskarEndpoint:TeskarEndpoint:ClockSync","Cancelable":false,"Action":)" +
             Read + R"(,"Acknowledgement":{"Text":"The clock sync was successfully completed."}})"},
        {"DeviceReset()", Actions::DeviceReset(),
         std::string(
             R"({"Name":"Device.Action.Device-Reset","Group":"Actions","Method":"deviceReset","Enabled":true,"OrderName":2300,"OrderGroup":100,"Permission":"OST:TeskarEndpoint:TeskarEndpoint:DeviceReset","Cancelable":false,"Acknowledgement":{"Text":"The device was successfully reset."}})")},
        {"EndpointVorHighPower()", Actions::EndpointVorHighPower(),
         std::string(
             R"({"Name":"Endpoint.Action.High-Power","Group":"Endpoint","Method":"highPower","Enabled":true,"OrderName":2500,"OrderGroup":1100,"Permission":"OST:TeskarEndpoint:TeskarEndpoint:HighPower","Cancelable":false,"Acknowledgement":{"Text":"Endpoint is now broadcasting at high power for the next 6 minutes."}})")},
        {"QuickRead()", Actions::QuickRead(),
         std::string(R"({"Name":"Device.Action.Quick-Read","Group":"Actions","Method":"quickRead","Enabled":true,"OrderName":2900,"OrderGroup":100,"Permission":"OST:TeskarEndpoint:TeskarEndpoint:QuickRead","Cancelable":false})")},
        {"ValveOpen()", Actions::ValveOpen(),
         R"({"Name":"Valve.Action.Open","Group":"Select-New-Position","Method":"openValve","Enabled":true,"OrderName":1600,"OrderGroup":1500,"Permission":"OST:KavloPlus:KavloPlus:Local_Actuation,OST:KavloPlusValve:KavloPlusValve:LocalActuation","Cancelable":false,"Action":)" +
             Read + R"(,"Title":"Moving Valve","Message":"Moving valve to open postition in progress..."})"},
        {"ValvePartial()", Actions::ValvePartial(),
         R"({"Name":"Valve.Action.Partial","Group":"Select-New-Position","Method":"partialValve","Enabled":true,"OrderName":1700,"OrderGroup":1500,"Permission":"OST:KavloPlus:KavloPlus:Local_Actuation,OST:KavloPlusValve:KavloPlusValve:LocalActuation","Cancelable":false,"Action":)" +
             Read +
             R"(,"Title":"Moving Valve","Message":"Moving valve to partially restricted position in progress..."})"},
        {"ValveRestrict()", Actions::ValveRestrict(),
         R"({"Name":"Valve.Action.Restrict","Group":"Select-New-Position","Method":"closeValve","Enabled":true,"OrderName":1800,"OrderGroup":1500,"Permission":"OST:KavloPlus:KavloPlus:Local_Actuation,OST:KavloPlusValve:KavloPlusValve:LocalActuation","Cancelable":false,"Action":)" +
             Read + R"(,"Title":"Moving Valve","Message":"Moving valve to restricted flow position in progress..."})"},
        {"ValveRehome()", Actions::ValveRehome(),
         R"({"Name":"Valve.Action.Re–Home","Group":"Valve","Method":"rehomeValve","Enabled":true,"OrderName":1900,"OrderGroup":1400,"Permission":"OST:KavloPlus:KavloPlus:Re_Home_Valve,OST:KavloPlusValve:KavloPlusValve:ReHome","Cancelable":false,"Action":)" +
             Read + R"(,"Title":"Re-Homing Valve","Message":"Re-Homing valve in progress..."})"},
        {"ValveTest()", Actions::ValveTest(),
         R"({"Name":"Valve.Action.Test","Group":"Valve","Method":"storageModeValve","Enabled":true,"OrderName":2000,"OrderGroup":1400,"Permission":"OST:KavloPlus:KavloPlus:Enter_Test_Mode,OST:KavloPlusValve:KavloPlusValve:Test","Cancelable":false,"Action":)" +
             Read +
             R"(,"Title":"Updating Device to Test Mode","Message":"Updating device to Test mode in progress..."})"},
        {"WriteConfiguration()", Actions::WriteConfiguration(),
         std::string(
             R"({"Name":"IrDevice.Action.Update","Group":"Actions","Method":"Services.IrCommunicationDeviceModule.writeConfiguration","Enabled":true,"OrderName":2800,"OrderGroup":100,"Permission":"OST:IrCommunicationDevice:IrCommunicationDevice:WriteConfiguration","Cancelable":false,"Acknowledgement":{"Text":"The configuration has been successfully written to the IR Communication Device.  Remember to eject the device before unplugging the USB cable."}})")},
    };
    // Taken by reference, which avoids copying the long texts and the shared pointers for each
    // case.
    for (const auto& c : cases) {
        // A null record has to stop the test here, because the next line dereferences it. The
        // cases after it are then not checked.
        ASSERT_TRUE(c.Action) << c.Member;
        // A differing text only marks the test as failed and the loop goes on, so one run reports
        // all the mismatches. Without an argument dump() writes no spaces or line breaks, as the
        // golden texts expect. Name comes before Group in them, so ToJson() has to return a JSON
        // type that keeps insertion order; the default nlohmann type would sort the keys.
        EXPECT_EQ(c.Action->ToJson().dump(), c.Json) << c.Member;
    }
}

// For these builders the argument decides whether there is an action at all. The caller gets a
// null pointer and not a disabled record, so it has to test the result before using it. This
// differs from the enabled argument in the next test, where false still gives a full record.
TEST(ActionsTest, ConditionalMembersGiveNullWhenNotRendered) {
    // With true the same builder gives the full record listed in the catalogue, so the argument
    // alone decides between the two results.
    EXPECT_EQ(Actions::ZeroTotalizer(false), nullptr);
    EXPECT_EQ(Actions::ClearActiveAlarms(false), nullptr);
    EXPECT_EQ(Actions::EndpointClearActiveAlarms(false), nullptr);
    EXPECT_EQ(Actions::EndpointTestMode(false), nullptr);
    // The argument works the other way round here: true gives null, while the call without an
    // argument gives the record in the catalogue.
    EXPECT_EQ(Actions::EndpointForceRead(true), nullptr);
}

// Each pair comes from one builder, called once for a disabled and once for an enabled record.
// After the two Enabled values are checked, the disabled record is switched on and must then equal
// its partner, which proves that no other member depends on the argument.
TEST(ActionsTest, TheEnabledArgumentChangesOnlyEnabled) {
    // The disabled record must come first, since the loop unpacks the pairs by position. The first
    // seven builders are called without an argument for the second record, so these pairs also pin
    // that the default is enabled. EndpointForceRf and EndpointHibernate are given true
    // explicitly.
    const std::vector<std::pair<Actions::ActionPtr, Actions::ActionPtr>> pairs{
        {Actions::ValveOpen(false), Actions::ValveOpen()},
        {Actions::ValveRestrict(false), Actions::ValveRestrict()},
        {Actions::ValvePartial(false), Actions::ValvePartial()},
        {Actions::ValveTest(false), Actions::ValveTest()},
        {Actions::StorageMode(false), Actions::StorageMode()},
        {Actions::MeterActivate(false), Actions::MeterActivate()},
        {Actions::EndpointActivation(false), Actions::EndpointActivation()},
        {Actions::EndpointForceRf(false), Actions::EndpointForceRf(true)},
        {Actions::EndpointHibernate(false), Actions::EndpointHibernate(true)}};
    // The const covers the pointers and not the records they point to, so the loop can still
    // change the disabled record.
    for (const auto& [disabled, enabled] : pairs) {
        // Name is dereferenced to say which action failed, so a builder added to the list must set
        // it.
        EXPECT_FALSE(disabled->Enabled) << *enabled->Name;
        EXPECT_TRUE(enabled->Enabled) << *enabled->Name;
        // Evens out the one permitted difference. This has to follow the check that the record was
        // disabled, which would otherwise fail for every pair.
        disabled->Enabled = true;
        // Compares the whole JSON, nested action included. If ValveOpen(false) also disabled its
        // inner read action, the outer flags would match by now but this comparison would still
        // fail.
        EXPECT_EQ(disabled->ToJson(), enabled->ToJson()) << *enabled->Name;
    }
}

// Builds the same action twice, changes the first record at each level, and expects the second to
// keep its values. Callers can therefore adjust a record they were given, as the loop in the
// previous test does, without affecting anyone else's.
TEST(ActionsTest, EachCallGivesItsOwnRecord) {
    auto first = Actions::EndpointStop();
    auto second = Actions::EndpointStop();
    // Compares addresses, not contents. If both pointers led to one record, the writes below would
    // change both and the later checks would have nothing to compare, so the test stops here.
    ASSERT_NE(first, second);
    // The nested action is held by pointer too, so two distinct outer records could still share
    // it. The outer check alone would miss that.
    ASSERT_NE(first->Action, second->Action);
    // The same holds for the confirmation: both texts are equal at this point, so only separate
    // objects make this pass.
    ASSERT_NE(first->Confirmation, second->Confirmation);
    // The three writes cover the nested record, the JSON object behind Confirmation and a plain
    // member of the outer record.
    first->Action->Method = "changed";
    (*first->Confirmation)["Text"] = "changed";
    // Checked at the end against a newly built record, not against the second one.
    first->Enabled = false;
    // The value the nested read action had before the write, the same as the Method in the Read
    // text of the catalogue test.
    EXPECT_EQ(second->Action->Method, "readDevice");
    // The adjacent literals join into one string, which has to match the Confirmation text in the
    // EndpointStop() case of the catalogue, spaces at the joins included.
    EXPECT_EQ((*second->Confirmation)["Text"],
              "Stopping the endpoint suspends data profiling. All historical interval "
              "(profile) data will be cleared when the endpoint is restarted. Are you "
              "sure you want to STOP the endpoint?");
    // A third call, made after the changes, shows that the builder does not hand out a stored
    // record that an earlier caller could have altered.
    EXPECT_TRUE(Actions::EndpointStop()->Enabled);
}

}  // namespace
