// What an electronic meter's read shows from its main set: the pressure alarm
// kept only with a sensor, the encoder outputs by functional type, the actions
// by mode, locks and alarms, the billing-unit warning and the device text.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/vocabulary/Parameters.hpp"
#include "platform/model/FlowTotalizerModel.hpp"
#include "platform/model/MeterAttributesModel.hpp"
#include "platform/model/OperatingModeModel.hpp"
#include "platform/model/QuorinFunctionalTypeModel.hpp"
#include "platform/model/SecurityLockModels.hpp"
#include "platform/model/ThreeWireModels.hpp"
#include "programming/AlarmDriverModels.hpp"
#include "programming/mapping/MeterReadFinalizer.hpp"
#include "viewmodel/response/ResponseKinds.hpp"

using namespace Varnok;
namespace PM = Varnok::Pelagon::Model;
namespace PD = Varnok::Ostrel::Domain::Model::Pelagon::Data;
using Varnok::Ostrel::Mapping::MeterReadFinalizer;
using Varnok::Ostrel::Model::SingleDeviceParameter;
using Varnok::Ostrel::ViewModel::ReadResponse;

namespace {

std::shared_ptr<SingleDeviceParameter> Shown(std::string_view name, std::string value) {
    auto parameter = std::make_shared<SingleDeviceParameter>();
    parameter->Name = std::string(name);
    parameter->Value = std::move(value);
    return parameter;
}

// A meter with the locked-keys reply, nothing locked, no mode, no outputs.
struct Meter {
    // The cases use the low digits as the type code that picks the encoder channels and the top
    // bit, 0x8000, as the sign of a pressure sensor. Left empty, no functional type model reaches
    // the response at all.
    std::optional<uint16_t> functionalType;
    bool pressureAlarm = false;
    // May carry underline markup and a decimal point; the finalizer has to reduce it to digits
    // before cutting it to a dial count.
    std::optional<std::string> visualReading;
    std::vector<std::pair<uint8_t, uint8_t>> channels;  // channel id, dial count
    std::optional<uint16_t> operatingMode;
    // Separates a meter that reports no locks from one that gives no locked-keys reply: with
    // false, no lock model is added and actionsLocked has no effect.
    bool lockReply = true;
    bool actionsLocked = false;
    bool activeAlarm = false;
    bool badBillingUnit = false;

    ReadResponse Finalized() const {
        // The response is filled first and finalized last, because Finalize works in place on the
        // parameters and values already there. An unset option adds nothing, so a case can tell a
        // missing model from one with a zero value.
        ReadResponse response;
        if (pressureAlarm) response.Parameters().Add(Shown(Ostrel::Parameters::MeterAlarmsPressure, "alarm"));
        if (visualReading) response.Parameters().Add(Shown(Ostrel::Parameters::KavloVisualReading, *visualReading));
        if (functionalType) response.AddValue(std::make_shared<PM::QuorinFunctionalTypeModel>(*functionalType));
        for (const auto& [id, dials] : channels) {
            auto channel = std::make_shared<PM::ThreeWireChannelModel>();
            channel->ChannelId = id;
            channel->DialCount = dials;
            response.AddValue(channel);
        }
        if (operatingMode) {
            auto mode = std::make_shared<PM::OperatingModeModel>();
            mode->OperatingMode = *operatingMode;
            response.AddValue(mode);
        }
        if (lockReply) {
            auto locks = std::make_shared<PM::SecurityLockedKeysModel>();
            // Locking key 0x0F02 is what the cases mean by locked actions; otherwise the model is
            // added as constructed, and nothing counts as locked.
            if (actionsLocked) locks->LockedKeys = {0x0F02};
            response.AddValue(locks);
        }
        if (activeAlarm) {
            auto status = std::make_shared<PD::AlarmDriverStatusModel>();
            PD::AlarmDriverStatusModel::Alarm alarm;
            alarm.AlarmIndex = 3;
            alarm.Configuration = 1;
            alarm.State = 2;
            status->AddAlarm(alarm);
            response.AddValue(status);
        }
        if (badBillingUnit) {
            auto attributes = std::make_shared<PM::MeterAttributesModel>();
            attributes->NominalSize = 4;  // 5/8"
            response.AddValue(attributes);
            // A billing register of 10^8 cubic meters, which that size does not offer.
            auto totalizer = std::make_shared<PM::FlowTotalizerModel>();
            // Eight digits at resolution 10^0 count whole cubic meters up to 99,999,999, which is
            // where the 10^8 comes from.
            totalizer->ChannelID = 2;
            totalizer->Unit = PM::VolumeUnit::CubicMeters;
            totalizer->StringValue = "12345678";
            totalizer->ResolutionExponent = 0;
            totalizer->DisplayBillingBars = 0;
            response.AddValue(totalizer);
        }
        MeterReadFinalizer::Finalize(response);
        return response;
    }
};

std::vector<std::string> Actions(const ReadResponse& response) {
    std::vector<std::string> names;
    // The suffix puts name and enabled state into one string, so comparing a list checks order,
    // presence and state together.
    for (const auto& action : response.Actions())
        names.push_back(action->Name.value_or("") + (action->Enabled ? "" : " (off)"));
    return names;
}

// The encoder parameters as "name=value".
std::vector<std::string> Encoder(const ReadResponse& response) {
    std::vector<std::string> shown;
    for (const auto& parameter : response.Parameters()) {
        const auto* single = dynamic_cast<const SingleDeviceParameter*>(parameter.get());
        // A missing name reads as empty and fails the prefix test, so the name can be dereferenced
        // below. Parameters of another type are skipped, and the rest keep the response's order,
        // which the cases compare.
        if (single && single->Name.value_or("").starts_with("Encoder."))
            shown.push_back(*single->Name + "=" + single->Value.value_or(""));
    }
    return shown;
}

bool Shows(const ReadResponse& response, std::string_view name) {
    return std::any_of(response.Parameters().begin(), response.Parameters().end(),
                       [&](const auto& parameter) { return parameter->Name == name; });
}

bool Has(const std::vector<std::string>& names, std::string_view name) {
    // Names are matched whole: a disabled action is found only with its " (off)" suffix, so
    // looking for the plain name asks whether the action is enabled.
    return std::find(names.begin(), names.end(), name) != names.end();
}

const std::string Digits = "Encoder.Parameter.Digits-from-Encoder";
const std::string Output = "Encoder.Parameter.Encoder-Output";
// The dash before Dual is an en dash, U+2013, while the others are hyphens; the comparison is by
// exact text.
const std::string DigitsDual = "Encoder.Parameter.Digits-from-Encoder-\u2013-Dual";
const std::string OutputDual = "Encoder.Parameter.Encoder-Output-\u2013-Dual";
const char* const Markup = "<underline>123</underline>45.678";

}  // namespace

TEST(MeterReadFinalizer, EachConditionDecidesItsParametersActionsAndMessages) {
    struct Row {
        const char* meter;
        std::function<void(Meter&)> change;
        std::function<void(const ReadResponse&)> check;
    };
    const Row rows[] = {
        {"pressure alarm without a sensor",
         [](Meter& m) {
             m.functionalType = 0x0001;
             m.pressureAlarm = true;
         },
         [](const ReadResponse& r) {
             EXPECT_FALSE(Shows(r, Ostrel::Parameters::MeterAlarmsPressure));
             EXPECT_FALSE(Shows(r, "Kavlo.Parameter.Pressure"));
         }},
        {"pressure alarm without a functional type", [](Meter& m) { m.pressureAlarm = true; },
         [](const ReadResponse& r) { EXPECT_FALSE(Shows(r, Ostrel::Parameters::MeterAlarmsPressure)); }},
        {"pressure alarm with a sensor",
         [](Meter& m) {
             // 0x8001 is the type code of the first row plus the top bit, so the sensor alone
             // accounts for the alarm staying.
             m.functionalType = 0x8001;
             m.pressureAlarm = true;
         },
         [](const ReadResponse& r) { EXPECT_TRUE(Shows(r, Ostrel::Parameters::MeterAlarmsPressure)); }},
        {"type code 3: the second channel only",
         [](Meter& m) {
             m.functionalType = 0x0003;
             // Channel 0 is there to show that it is passed over: the digits come from channel 1,
             // whose 6 dials cut 12345678 to 123456.
             m.channels = {{0, 4}, {1, 6}};
             m.visualReading = "12345678";
         },
         [](const ReadResponse& r) {
             EXPECT_EQ(Encoder(r), (std::vector<std::string>{Digits + "=6", Output + "=123456"}));
         }},
        {"type code 1: both channels, the second one dual, digits without markup",
         [](Meter& m) {
             m.functionalType = 0x0001;
             // Both channels cut the same reading from the left, 4 dials to 1234 and 6 to 123456.
             // The tags must go before the cut, or their characters would be counted as digits.
             m.channels = {{0, 4}, {1, 6}};
             m.visualReading = Markup;
         },
         [](const ReadResponse& r) {
             EXPECT_EQ(Encoder(r), (std::vector<std::string>{Digits + "=4", Output + "=1234", DigitsDual + "=6",
                                                             OutputDual + "=123456"}));
         }},
        {"type code 2 with more dials than digits",
         [](Meter& m) {
             m.functionalType = 0x0002;
             // Twelve dials are reported as they are, but the output ends with the eight digits
             // there are; nothing pads it.
             m.channels = {{0, 12}};
             m.visualReading = Markup;
         },
         [](const ReadResponse& r) {
             EXPECT_EQ(Encoder(r), (std::vector<std::string>{Digits + "=12", Output + "=12345678"}));
         }},
        {"no encoder channel of its type: nine digits",
         [](Meter& m) {
             m.functionalType = 0x0004;
             // Type code 4 finds no encoder channel in channel 1, so nine digits are shown in
             // place of a dial count. The eight digits of the reading are fewer and stay whole.
             m.channels = {{1, 6}};
             m.visualReading = Markup;
         },
         [](const ReadResponse& r) {
             EXPECT_EQ(Encoder(r), (std::vector<std::string>{Digits + "=9", Output + "=12345678"}));
         }},
        {"no encoder channel of its type: a reading longer than nine digits keeps them all",
         [](Meter& m) {
             m.functionalType = 0x0004;
             m.channels = {{1, 6}};
             // Thirteen digits: the nine is reported but not used as a length for cutting, unlike
             // a dial count taken from a channel.
             m.visualReading = "<underline>1234567</underline>8901.23";
         },
         [](const ReadResponse& r) {
             EXPECT_EQ(Encoder(r), (std::vector<std::string>{Digits + "=9", Output + "=1234567890123"}));
         }},
        {"no channels: no encoder parameters", [](Meter& m) { m.functionalType = 0x0001; },
         [](const ReadResponse& r) { EXPECT_TRUE(Encoder(r).empty()); }},
        {"storage mode", [](Meter& m) { m.operatingMode = 11; },
         [](const ReadResponse& r) {
             // Mode 11 turns Activate on and Storage-Mode off. The whole list is compared, so it
             // also shows that without a functional type and an active alarm neither
             // Zero-Totalizer nor Clear-Alarms is offered.
             EXPECT_EQ(Actions(r), (std::vector<std::string>{"Endpoint.Action.Extract-Data", "KavloG2.Action.Activate",
                                                             "Endpoint.Action.Program-Device",
                                                             "Endpoint.Action.Storage-Mode (off)"}));
         }},
        {"another mode", [](Meter& m) { m.operatingMode = 1; },
         [](const ReadResponse& r) {
             const auto actions = Actions(r);
             EXPECT_TRUE(Has(actions, "KavloG2.Action.Activate (off)"));
             EXPECT_TRUE(Has(actions, "Endpoint.Action.Storage-Mode"));
         }},
        {"no mode", [](Meter&) {},
         [](const ReadResponse& r) {
             // A missing mode gives the same two states as mode 1: the meter is treated as not in
             // storage.
             const auto actions = Actions(r);
             EXPECT_TRUE(Has(actions, "KavloG2.Action.Activate (off)"));
             EXPECT_TRUE(Has(actions, "Endpoint.Action.Storage-Mode"));
         }},
        {"encoder and active alarm, unlocked",
         [](Meter& m) {
             m.functionalType = 0x0001;
             m.activeAlarm = true;
         },
         [](const ReadResponse& r) {
             const auto actions = Actions(r);
             EXPECT_TRUE(Has(actions, "KavloG2.Action.Zero-Totalizer"));
             EXPECT_TRUE(Has(actions, "Device.Action.Clear-Alarms"));
         }},
        {"encoder and active alarm, actions locked",
         [](Meter& m) {
             m.functionalType = 0x0001;
             m.activeAlarm = true;
             m.actionsLocked = true;
         },
         [](const ReadResponse& r) {
             const auto actions = Actions(r);
             EXPECT_FALSE(Has(actions, "KavloG2.Action.Zero-Totalizer"));
             EXPECT_FALSE(Has(actions, "Device.Action.Clear-Alarms"));
         }},
        // Without the locked keys nothing counts as locked, and the read completes.
        {"no locked-keys reply",
         [](Meter& m) {
             m.functionalType = 0x0001;
             m.activeAlarm = true;
             m.lockReply = false;
             m.badBillingUnit = true;
         },
         [](const ReadResponse& r) {
             const auto actions = Actions(r);
             // Zero-Totalizer and Clear-Alarms come on top of the four kinds of action in the
             // storage row.
             EXPECT_EQ(actions.size(), 6u);
             EXPECT_TRUE(Has(actions, "KavloG2.Action.Zero-Totalizer"));
             EXPECT_TRUE(Has(actions, "Device.Action.Clear-Alarms"));
             ASSERT_TRUE(r.Messages.has_value());
             // Exactly one message also shows that finalizing went on past the missing locks to
             // the billing check, and that the gap adds no warning of its own.
             EXPECT_EQ(r.Messages->size(), 1u);
         }},
        {"a billing unit the size does not offer", [](Meter& m) { m.badBillingUnit = true; },
         [](const ReadResponse& r) {
             // Messages is optional, so it must be known to be set before it is dereferenced. A
             // failing assert returns from this lambda alone, and the later rows still run.
             ASSERT_TRUE(r.Messages.has_value());
             ASSERT_EQ(r.Messages->size(), 1u);
             EXPECT_EQ(r.Messages->at(0).MessageSeverity, Ostrel::Model::Message::Severity::warning);
             EXPECT_EQ(r.Messages->at(0).MessageText,
                       "An invalid value (Billing Units) has been programmed on your device.  Please contact Varnok "
                       "Technical Support for assistance.");
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.meter);
        // A new meter for each row keeps one row's changes out of the next, and the trace names
        // the row in failures raised inside its check.
        Meter meter;
        row.change(meter);
        const auto response = meter.Finalized();
        // The device text does not depend on the row: it is set even when the meter gave no
        // functional type or mode.
        EXPECT_EQ(response.Device, "Kavlo G2");
        row.check(response);
    }
}

TEST(MeterReadFinalizer, TheThreeWireChannelsBecomeOneSavedModel) {
    Meter meter;
    meter.functionalType = 0x0001;
    meter.channels = {{0, 4}, {1, 6}};
    const auto response = meter.Finalized();
    // Finalized adds one model per channel; after finalizing they are found together under the
    // ThreeWireModel key. The count of one shows that they were merged and not saved one by one.
    const auto saved = response.GetValues<PM::ThreeWireModel>(PM::ThreeWireModel::Key);
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_TRUE(saved[0]->Channels.has_value());
    EXPECT_EQ(saved[0]->Channels->size(), 2u);
}
