// A read of each family of the network, mode, valve and clock models from the
// simulated newer-platform device, through the mapper framework.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/services/FixedTimeProvider.hpp"
#include "domain/RecordingReadResponse.hpp"
#include "domain/mapping/PelagonParameterMapper.hpp"
#include "domain/models/CalendarTimeParameters.hpp"
#include "domain/models/NetworkCarrierInformationParameters.hpp"
#include "domain/models/OperatingModeParameters.hpp"
#include "domain/models/ValveParameters.hpp"
#include "platform/model/CalendarTimeModels.hpp"
#include "platform/protocol/SerialPacketSession.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "sim/platform/ValveKeyHandlers.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/CrossOverRawCommunications.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;
using namespace Varnok::Ostrel::Mapping;
using Varnok::Ostrel::Model::DeviceParameter;
using Varnok::Ostrel::Model::SingleDeviceParameter;
namespace PM = Varnok::Pelagon::Model;
namespace OM = Varnok::Ostrel::Models;

namespace {

using Response = Varnok::Testing::RecordingReadResponse;

// Keeps one decoded model per key: each parameter of the key replaces the model saved before it,
// so the last one in a reply wins. M has to supply a Key and, unless make is replaced, a
// constructor that takes just the parameter.
template <class M>
struct Save : IPelagonParameterMapper {
    // Building the model goes through a replaceable function because some models need more than
    // the parameter. The valve test swaps in a version that also passes a time provider; the
    // others use this default.
    std::function<std::shared_ptr<M>(const ParameterPtr&)> make = [](const ParameterPtr& p) {
        return std::make_shared<M>(p);
    };
    void Map(const ParameterPtr& parameter, IReadResponse& response) override {
        // Clearing the key must come before the add. In the other order the new model would be
        // removed along with the old one, and without it a repeated key would leave several models
        // behind.
        response.RemoveValues(M::Key);
        response.AddValue(make(parameter));
    }
};

// Each test gets its own host and device joined by a crossed link, with a session on the host
// side. A test registers mappers, calls Read, and then checks the saved models and the displayed
// lines.
class KeyModelsIIRead : public ::testing::Test {
protected:
    // The device has to be on the other end of the link, with its valve handlers added, before a
    // test sends its first request, so both happen during construction.
    KeyModelsIIRead() {
        device.AttachTo(host->CrossCommunications());
        Testing::AddValveKeyHandlers(device);
    }

    // Sends the mapper's request and maps the reply.
    Response Read(const PelagonParameterMapper& mapper, const std::vector<uint16_t>& expectedKeys) {
        // The request comes from the same mapper that later decodes the reply, so the keys asked
        // for and the keys mapped cannot drift apart.
        session.Send(*mapper.BuildRequest());
        const auto reply = session.Receive();
        EXPECT_TRUE(reply);
        // The keys are taken from the request as the device received it, not from the builder, so
        // the check covers encoding and transport too. The comparison is ordered: registering the
        // same mappers in another order fails it.
        std::vector<uint16_t> asked;
        for (const auto& p : device.Requests().back()->Parameters) asked.push_back(p->KeyValue);
        EXPECT_EQ(asked, expectedKeys);
        Response response;
        // A missing reply is recorded above by a check that does not stop the test, because a
        // fatal gtest assertion cannot be used in a function that returns a value. This condition
        // then avoids dereferencing the null reply, and the caller gets an empty response.
        if (reply) mapper.Map(reply->Parameters, response);
        return response;
    }

    // The session is built from host, log and clock, and members are initialized in the order they
    // are declared, so those three must stay above it. Destruction runs in reverse, so the session
    // goes first.
    Testing::ManualClock clock;
    std::shared_ptr<Testing::RecordingLog> log = std::make_shared<Testing::RecordingLog>();
    std::shared_ptr<Communication::CrossOverRawCommunications> host =
        std::make_shared<Communication::CrossOverRawCommunications>();
    Testing::SimulatedPelagonDevice device;
    SerialPacketSession session{host, log, clock};
};

}  // namespace

TEST_F(KeyModelsIIRead, NetworkCarrierAndOperatingMode) {
    PelagonParameterMapper mapper;
    mapper
        .AddMapper(PelagonExtendedKey::NetworkCarrierInformation,
                   std::make_shared<Save<PM::NetworkCarrierInformationModel>>())
        .AddMapper(PelagonCoreKey::OperatingMode, std::make_shared<Save<PM::OperatingModeModel>>())
        .AddFinalizer([](IReadResponse& r) {
            // The finalizer sees just the interface. The cast holds because Read passes a Response
            // to Map; a different response type here would be undefined behaviour.
            auto& response = static_cast<Response&>(r);
            // Finalizers run after the parameters have been mapped, so both models are already
            // saved, whatever the order of their keys in the reply.
            response.Add(OM::ParametersOf(*response.Saved<PM::NetworkCarrierInformationModel>()).Technology());
            response.Add(OM::EndpointOperatingModeParameter(*response.Saved<PM::OperatingModeModel>()));
        });
    // Keys are requested in the order of registration and are not sorted, so the extended key
    // 0x0130 comes before the core key 0x17.
    const auto response = Read(mapper, {0x0130, 0x17});
    const auto carrier = response.Saved<PM::NetworkCarrierInformationModel>();
    EXPECT_EQ(carrier->Name, "Telco");
    EXPECT_EQ(carrier->Rssi, -71);
    EXPECT_EQ(carrier->CeMode(), "A");
    EXPECT_TRUE(response.Saved<PM::OperatingModeModel>()->EndpointCanActivate());
    // The saved models do not appear in Values, which lists just the two parameters the finalizer
    // added, in the order it added them.
    EXPECT_EQ(response.Values(), (std::vector<std::string>{"Endpoint.Parameters.Network-Carrier-Technology=LTE-M",
                                                           "Endpoint.Parameter.Operating-Mode=Paused"}));
}

TEST_F(KeyModelsIIRead, Valve) {
    // The model takes the current time from this provider, so a fixed instant keeps the result the
    // same on every run. It is declared first because the factory below captures it by reference,
    // and it must outlive the mapper that holds that factory.
    Services::FixedTimeProvider now(DateTime(2024, 5, 1, 12, 0, 0, 0, DateTimeKind::Utc));
    auto report = std::make_shared<Save<PM::ValveReportedParametersModel>>();
    // The reported-parameters model needs the time provider as well as the parameter, so the
    // default factory does not fit and is replaced before the mapper is used.
    report->make = [&now](const ParameterPtr& p) { return std::make_shared<PM::ValveReportedParametersModel>(p, now); };
    PelagonParameterMapper mapper;
    mapper.AddMapper(PelagonExtendedKey::ValveReportedParameters, report)
        .AddMapper(PelagonExtendedKey::ValveHostStatus, std::make_shared<Save<PM::ValveHostStatusModel>>())
        .AddFinalizer([](IReadResponse& r) {
            auto& response = static_cast<Response&>(r);
            const auto valve = OM::ParametersOf(*response.Saved<PM::ValveReportedParametersModel>());
            // Seven parameters are offered here and one more below, yet seven lines are expected:
            // the last movement time has no line for this device, and adding it does no harm.
            for (const auto& parameter :
                 {valve.DeviceID(), valve.FirmwareVersions(), valve.Position(), valve.OperatingMode(),
                  valve.BatteryLife(), valve.LastMovementTime(), valve.CustomStatus()})
                response.Add(parameter);
            response.Add(OM::ParametersOf(*response.Saved<PM::ValveHostStatusModel>()).ValveHostStatus());
        });
    const auto response = Read(mapper, {0x0700, 0x0707});
    EXPECT_TRUE(response.Saved<PM::ValveReportedParametersModel>()->CustomStatus->RehomeRequired());
    // Two lines share the name Status-Indicators. Their order follows the finalizer: the first
    // comes from the custom status of the reported parameters, the second from the host status,
    // which is added last.
    EXPECT_EQ(response.Values(), (std::vector<std::string>{
                                     "Valve.Parameter.Device-ID=12345678",
                                     "Device.Parameter.Firmware-Version=1.4.22",
                                     "Valve.Parameter.Position=Open",
                                     "Valve.Parameter.Operating-Mode=Active",
                                     "Valve.Parameter.Battery-Life=LOW",
                                     "Valve.Parameter.Status-Indicators=Locally Actuated, Re-Home Required",
                                     "Valve.Parameter.Status-Indicators=Movement Delay, Post Open Flow, Re-Home",
                                 }));
}

TEST_F(KeyModelsIIRead, ClockReadIntervalAndMbusReport) {
    PelagonParameterMapper mapper;
    // The M-Bus report is registered with a function that writes its own request entry from the
    // model. It stands in for the bare key instead of adding to it, since the device sees 0x0312
    // once.
    mapper.AddMapper(PelagonCoreKey::CalendarTime, std::make_shared<Save<PM::CalendarTimeModel>>())
        .AddMapper(PelagonExtendedKey::MeterReadInterval, std::make_shared<Save<PM::MeterReadIntervalModel>>())
        .AddMapper(
            PelagonExtendedKey::MbusReport,
            [](PelagonPacketBuilder& b) { PM::MbusReportModel().AppendProgramBuilder(b); },
            std::make_shared<Save<PM::MbusReportModel>>())
        .AddFinalizer([](IReadResponse& r) {
            auto& response = static_cast<Response&>(r);
            response.Add(OM::EndpointCalendarTimeParameter(*response.Saved<PM::CalendarTimeModel>()));
        });
    const auto response = Read(mapper, {0x1C, 0x0203, 0x0312});
    // The interval and the M-Bus report are checked through their saved models, because the
    // finalizer displays the clock alone.
    EXPECT_EQ(response.Saved<PM::MeterReadIntervalModel>()->Formatted(), "900 sec");
    EXPECT_EQ(response.Saved<PM::MbusReportModel>()->LinkTypeName(), "Wired");
    EXPECT_EQ(response.Values(),
              (std::vector<std::string>{"Endpoint.Parameter.Current-Device-Time=2000-01-02T00:00:00.0000000Z"}));
}
