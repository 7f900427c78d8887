// What an endpoint's read shows from its saved models: valve parameters and
// actions, the status text, the firmware, clock and meter-mode conditions of
// the actions, and the device text.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/DateTimeExtensions.hpp"
#include "platform/model/CalendarTimeModels.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/model/OperatingModeModel.hpp"
#include "platform/model/ValveModels.hpp"
#include "programming/DeviceStatusModels.hpp"
#include "programming/MeterModeModel.hpp"
#include "programming/mapping/EndpointReadFinalizer.hpp"
#include "support/core/Utc.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

using namespace Varnok;
namespace PM = Varnok::Pelagon::Model;
namespace PD = Varnok::Ostrel::Domain::Model::Pelagon::Data;
using Varnok::Ostrel::Mapping::EndpointReadFinalizer;
using Varnok::Ostrel::Model::SingleDeviceParameter;
using Varnok::Ostrel::ViewModel::ReadResponse;

namespace {

// The fixed instant given to Finalize as the present. Clock offsets are counted from it, so the
// results do not depend on when the tests run.
const DateTime Now = Testing::Utc(2024, 3, 1, 12, 0, 0);

// Turns a time into the device's count of whole seconds since the start of 2000. Noon on 1 March
// 2024 is 8826 days and 12 hours later, which gives 762609600. The count is unsigned, so a time
// before 2000 does not fit.
uint32_t DeviceSeconds(DateTime time) {
    return static_cast<uint32_t>((time - Testing::Utc(2000, 1, 1)).Ticks / TimeSpan::TicksPerSecond);
}

// An endpoint on current firmware, in no meter mode, with its clock right.
struct Endpoint {
    uint32_t serial = 12345678;
    std::string firmware = "1.12.0";
    // Left empty, no status model is added. That differs from 0, which adds a model with no flag
    // set.
    std::optional<uint16_t> deviceStatus;
    std::optional<uint8_t> meterMode;
    // Seconds from Now, negative when the device is behind. The rows set the limit for offering
    // Clock-Sync at fifteen minutes in both directions: 840 seconds behind does not offer it, 900
    // behind or ahead does.
    std::optional<int64_t> clockOffsetSeconds = 0;  // none: a calendar model without a time
    std::optional<uint16_t> hostStatus;
    std::optional<uint16_t> valveStatus;  // with a valve when present
    std::optional<uint16_t> operatingMode;
    std::optional<std::pair<uint32_t, uint16_t>> hardware;  // part and dash number
    std::optional<std::string> hardwareText;

    // Builds a new response on each call from the fields above, so one Endpoint can be finalized
    // again without leftovers. The id, firmware and calendar models go in for every endpoint, the
    // others when their field is set.
    ReadResponse Finalized() const {
        ReadResponse response;
        auto id = std::make_shared<PM::DeviceIdModel>();
        id->SerialNumber = serial;
        response.AddValue(id);
        response.AddValue(std::make_shared<PM::FirmwareVersionModel>(firmware));
        if (deviceStatus) response.AddValue(std::make_shared<PD::DeviceStatusModel>(*deviceStatus));
        if (meterMode) response.AddValue(std::make_shared<PD::MeterModeModel>(*meterMode));
        auto clock = std::make_shared<PM::CalendarTimeModel>();
        // The calendar model is added below in both cases. With no offset it just lacks its time,
        // which is the case the "calendar without a time" row needs.
        if (clockOffsetSeconds)
            clock->CalendarTime = DeviceSeconds(Now.AddSeconds(static_cast<double>(*clockOffsetSeconds)));
        response.AddValue(clock);
        if (hostStatus) response.AddValue(std::make_shared<PM::ValveHostStatusModel>(*hostStatus));
        // The valve carries its own serial number, different from the endpoint's, so the two
        // devices stay distinct in one response.
        if (valveStatus) {
            auto valve = std::make_shared<PM::ValveReportedParametersModel>();
            valve->DeviceId = std::make_shared<PM::DeviceIdModel>();
            valve->DeviceId->SerialNumber = 9000123;
            valve->CustomStatus = std::make_shared<PM::CustomStatusModel>(*valveStatus);
            response.AddValue(valve);
        }
        if (operatingMode) {
            auto mode = std::make_shared<PM::OperatingModeModel>();
            mode->OperatingMode = *operatingMode;
            response.AddValue(mode);
        }
        if (hardware) {
            auto version = std::make_shared<PM::HardwareVersionModel>();
            version->Major = hardware->first;
            version->Minor = hardware->second;
            response.AddValue(version);
        }
        if (hardwareText) {
            auto version = std::make_shared<PM::HardwareVersionStringModel>();
            version->FullVersionString = *hardwareText;
            response.AddValue(version);
        }
        // Finalize changes the response in place, working from the models it holds, so this call
        // comes after the last AddValue.
        EndpointReadFinalizer::Finalize(response, Now);
        return response;
    }
};

// Each action's name, with "(off)" when it is offered disabled.
std::vector<std::string> Actions(const ReadResponse& response) {
    // An action without a name appears as an empty string rather than being dropped, so the list
    // keeps its length and order.
    std::vector<std::string> names;
    for (const auto& action : response.Actions())
        names.push_back(action->Name.value_or("") + (action->Enabled ? "" : " (off)"));
    return names;
}

// The pointers are borrowed from the response, which must outlive them. A parameter of another
// type with this name is counted as a null entry. Callers check the size with ASSERT_EQ first, so
// a missing parameter ends the check before element 0 is used.
std::vector<const SingleDeviceParameter*> Named(const ReadResponse& response, std::string_view name) {
    std::vector<const SingleDeviceParameter*> found;
    for (const auto& parameter : response.Parameters())
        if (parameter->Name == name) found.push_back(dynamic_cast<const SingleDeviceParameter*>(parameter.get()));
    return found;
}

// Matches the whole text, including the "(off)" mark. False therefore means that the action is
// absent or is offered in the other state: "Endpoint.Action.Force-RF" is not found when the list
// holds "Endpoint.Action.Force-RF (off)".
bool Has(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Looks at the start of the name, so it covers valve parameters whatever follows the prefix. A
// nameless parameter counts as no match.
bool AnyValveParameter(const ReadResponse& response) {
    return std::any_of(response.Parameters().begin(), response.Parameters().end(),
                       [](const auto& parameter) { return parameter->Name.value_or("").starts_with("Valve."); });
}

// What an unchanged Endpoint offers. Rows compare the whole vector, so a new action, another order
// or a changed enabled state fails them.
const std::vector<std::string> PlainActions{"Endpoint.Action.Program-Device", "Device.Action.Device-Reset",
                                            "Endpoint.Action.Force-RF",       "Endpoint.Action.Activate (off)",
                                            "Endpoint.Action.Pause",          "Endpoint.Action.Stop"};

}  // namespace

// Runs a table of conditions. A row changes a few fields of a default Endpoint and checks the
// finalized response, so a new condition needs a new row and no new test.
TEST(EndpointReadFinalizer, EachConditionDecidesItsParametersActionsAndMessages) {
    struct Row {
        const char* endpoint;
        std::function<void(Endpoint&)> change;
        // Uses void lambdas because ASSERT macros return from the function they stand in. A failed
        // ASSERT leaves this check, and the loop goes on with the next row.
        std::function<void(const ReadResponse&)> check;
    };
    const Row rows[] = {
        {"no valve keys", [](Endpoint&) {},
         [](const ReadResponse& r) {
             EXPECT_FALSE(AnyValveParameter(r));
             EXPECT_EQ(Actions(r), PlainActions);
             // No messages may show as an absent list or as an empty one, and both are accepted.
             EXPECT_FALSE(r.Messages.has_value() && !r.Messages->empty());
             EXPECT_TRUE(Named(r, "Endpoint.Parameters.Status-Indicators").empty());
         }},
        {"host and valve statuses",
         [](Endpoint& e) {
             e.hostStatus = 0x60;     // Locally Actuated, Maintenance Cycle
             e.valveStatus = 0x0040;  // Locally Actuated again
         },
         [](const ReadResponse& r) {
             // The host's and the valve's flags end in one parameter. "Locally Actuated" is set in
             // both models but is listed once.
             const auto status = Named(r, "Valve.Parameter.Status-Indicators");
             ASSERT_EQ(status.size(), 1u);
             EXPECT_EQ(status[0]->Value, "Locally Actuated, Maintenance Cycle");
             EXPECT_EQ(status[0]->ValueType, "status");
             EXPECT_EQ(status[0]->Group, "Valve");
             const auto actions = Actions(r);
             EXPECT_TRUE(Has(actions, "Valve.Action.Open"));
             EXPECT_TRUE(Has(actions, "Valve.Action.Re\u2013Home"));
             EXPECT_FALSE(r.Messages.has_value() && !r.Messages->empty());
         }},
        {"valve to re-home", [](Endpoint& e) { e.valveStatus = 0x8000; },
         [](const ReadResponse& r) {
             // Until the valve is re-homed its other three actions stay listed but disabled, which
             // leaves Re-Home as the one that can be run.
             const std::vector<std::string> valve{"Valve.Action.Open (off)", "Valve.Action.Restrict (off)",
                                                  "Valve.Action.Partial (off)", "Valve.Action.Re\u2013Home"};
             const auto actions = Actions(r);
             // The valve's actions come before the endpoint's, so the first four entries are
             // compared. The list must hold at least four for this range to be valid.
             EXPECT_EQ(std::vector<std::string>(actions.begin(), actions.begin() + 4), valve);
             ASSERT_TRUE(r.Messages.has_value());
             ASSERT_EQ(r.Messages->size(), 1u);
             EXPECT_EQ(r.Messages->at(0).MessageText, "New Valve Detected. Re-Home Action is Required.");
             EXPECT_EQ(r.Messages->at(0).MessageSeverity, Ostrel::Model::Message::Severity::warning);
         }},
        {"clock 14 minutes behind", [](Endpoint& e) { e.clockOffsetSeconds = -14 * 60; },
         [](const ReadResponse& r) { EXPECT_FALSE(Has(Actions(r), "Endpoint.Action.Clock-Sync")); }},
        {"clock 15 minutes ahead", [](Endpoint& e) { e.clockOffsetSeconds = 15 * 60; },
         [](const ReadResponse& r) { EXPECT_TRUE(Has(Actions(r), "Endpoint.Action.Clock-Sync")); }},
        {"clock 15 minutes behind", [](Endpoint& e) { e.clockOffsetSeconds = -15 * 60; },
         [](const ReadResponse& r) { EXPECT_TRUE(Has(Actions(r), "Endpoint.Action.Clock-Sync")); }},
        {"calendar without a time", [](Endpoint& e) { e.clockOffsetSeconds.reset(); },
         [](const ReadResponse& r) {
             // Without a device time there is nothing to show and no difference to measure, so
             // both the time parameter and Clock-Sync are left out.
             EXPECT_TRUE(Named(r, "Endpoint.Parameter.Current-Device-Time").empty());
             EXPECT_FALSE(Has(Actions(r), "Endpoint.Action.Clock-Sync"));
         }},
        {"old firmware",
         [](Endpoint& e) {
             // One build below the lowest accepted firmware, 1.11.1200, which has its own row
             // further down.
             e.firmware = "1.11.1199";
             e.deviceStatus = 0x0010;  // Low Battery
             e.operatingMode = 0;
         },
         [](const ReadResponse& r) {
             const auto status = Named(r, "Endpoint.Parameters.Status-Indicators");
             ASSERT_EQ(status.size(), 1u);
             // The firmware notice is joined after the flags that the device itself reports.
             EXPECT_EQ(status[0]->Value, "Low Battery, Firmware Update Required");
             const auto actions = Actions(r);
             // Old firmware disables Force-RF but keeps it in the list.
             EXPECT_TRUE(Has(actions, "Endpoint.Action.Force-RF (off)"));
             EXPECT_TRUE(Has(actions, "Endpoint.Action.Activate (off)"));
         }},
        {"old firmware without a status", [](Endpoint& e) { e.firmware = "1.10.9999"; },
         [](const ReadResponse& r) {
             // The status parameter is created for the firmware notice even though no status model
             // was read. Version parts are compared from the left: 1.10.9999 is old because 10 is
             // below 11, although 9999 is above 1200.
             const auto status = Named(r, "Endpoint.Parameters.Status-Indicators");
             ASSERT_EQ(status.size(), 1u);
             EXPECT_EQ(status[0]->Value, "Firmware Update Required");
         }},
        {"the minimum firmware", [](Endpoint& e) { e.firmware = "1.11.1200"; },
         [](const ReadResponse& r) { EXPECT_TRUE(Has(Actions(r), "Endpoint.Action.Force-RF")); }},
        {"Randel on old firmware",
         [](Endpoint& e) {
             // This serial number makes the endpoint a Randel. Its firmware 1.0.0 is far below the
             // minimum, yet no update notice is expected.
             e.serial = 61234567;
             e.firmware = "1.0.0";
         },
         [](const ReadResponse& r) {
             EXPECT_TRUE(Named(r, "Endpoint.Parameters.Status-Indicators").empty());
             // A Randel has its own list: Start is offered, while Program-Device, Force-RF and
             // Activate are missing rather than disabled.
             EXPECT_EQ(Actions(r), (std::vector<std::string>{"Device.Action.Device-Reset", "Endpoint.Action.Start",
                                                             "Endpoint.Action.Pause", "Endpoint.Action.Stop"}));
             // The Randel name appears in this parameter. The response's Device text stays "Teskar
             // Endpoint", as the loop below checks for this row too.
             const auto name = Named(r, "Endpoint.Parameter.Endpoint-Name");
             ASSERT_EQ(name.size(), 1u);
             EXPECT_EQ(name[0]->Value, "Teskar Randel");
         }},
        {"meter mode 1 with a status flag",
         [](Endpoint& e) {
             // Mode 1 together with a status flag offers Clear-Alarms in place of Force-Read. The
             // next row keeps the flag, changes the mode to 0 and expects the opposite.
             e.meterMode = 1;
             e.deviceStatus = 0x0001;
         },
         [](const ReadResponse& r) {
             const auto actions = Actions(r);
             EXPECT_FALSE(Has(actions, "Endpoint.Action.Force-Read"));
             EXPECT_TRUE(Has(actions, "Device.Action.Clear-Alarms"));
         }},
        {"meter mode 0 with a status flag",
         [](Endpoint& e) {
             e.meterMode = 0;
             e.deviceStatus = 0x0001;
         },
         [](const ReadResponse& r) {
             const auto actions = Actions(r);
             EXPECT_TRUE(Has(actions, "Endpoint.Action.Force-Read"));
             EXPECT_FALSE(Has(actions, "Device.Action.Clear-Alarms"));
         }},
        // The one hardware that cannot be programmed, by its number or by its text.
        {"hardware 41807-004",
         [](Endpoint& e) {
             e.hardware = {{41807, 4}};
         },
         [](const ReadResponse& r) { EXPECT_FALSE(Has(Actions(r), "Endpoint.Action.Program-Device")); }},
        {"hardware text 41807-004", [](Endpoint& e) { e.hardwareText = "A.41807-004.2"; },
         [](const ReadResponse& r) { EXPECT_FALSE(Has(Actions(r), "Endpoint.Action.Program-Device")); }},
        {"hardware 41807-003",
         [](Endpoint& e) {
             // The same part with another dash number keeps the full list, so both numbers have to
             // match before programming is withdrawn.
             e.hardware = {{41807, 3}};
         },
         [](const ReadResponse& r) { EXPECT_EQ(Actions(r), PlainActions); }},
        {"hardware text 41807-002", [](Endpoint& e) { e.hardwareText = "A.41807-002.3"; },
         [](const ReadResponse& r) { EXPECT_EQ(Actions(r), PlainActions); }},
        {"meter mode 2", [](Endpoint& e) { e.meterMode = 2; },
         [](const ReadResponse& r) { EXPECT_TRUE(Has(Actions(r), "Endpoint.Action.Force-Read")); }},
        {"meter mode 1 without a flag",
         [](Endpoint& e) {
             e.meterMode = 1;
             // The status model is present but has no flag set, so mode 1 alone does not bring
             // Clear-Alarms.
             e.deviceStatus = 0;
         },
         [](const ReadResponse& r) { EXPECT_FALSE(Has(Actions(r), "Device.Action.Clear-Alarms")); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.endpoint);
        // A new Endpoint for each row keeps one row's changes out of the next.
        Endpoint endpoint;
        row.change(endpoint);
        // Held in a variable for the whole check, because Named returns pointers into it.
        const auto response = endpoint.Finalized();
        EXPECT_EQ(response.Device, "Teskar Endpoint");
        row.check(response);
    }
}
