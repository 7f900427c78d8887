/*
 * Takes a fresh status, reading and operating mode from a Vor endpoint and fills the response with
 * them. The endpoint type and serial number come from the model, which must therefore hold its
 * status already; both are then passed to the later queries. The response is first written after
 * the device queries have returned. The corrected status flags become one comma-separated text.
 */
#include "commands/read/vor/VorRead.hpp"

#include <string_view>
#include <utility>

#include "core/Exceptions.hpp"
#include "domain/endpoint/Endpoint.hpp"
#include "endpoint/vor/VorStatus.hpp"
#include "viewmodel/view/Actions.hpp"
#include "viewmodel/view/Parameters.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using ViewModel::Actions;
using View = Domain::View::Parameters;
namespace Teskar = Varnok::Communication::Teskar;
using ET = Teskar::EndpointType;

// The texts of the set Vor flags, in the screen's order.
std::string VorStatusText(const Teskar::Vor::VorStatus& status) {
    // The array order is the output order, whatever order the flags were raised in.
    const std::pair<bool, std::string_view> flags[] = {
        {status.EncoderError, "Encoder Error"},     {status.Leak, "Meter Leak"},
        {status.LowBattery, "Low Battery"},         {status.NoUsage, "Meter No Usage"},
        {status.ReverseFlow, "Meter Reverse Flow"}, {status.Tamper, "Tamper"}};
    std::string text;
    for (const auto& [set, name] : flags) {
        if (!set) continue;
        // The comma goes in front of each name but the first, so leak and tamper give "Meter
        // Leak,Tamper", and no set flag gives an empty text.
        if (!text.empty()) text += ',';
        text += name;
    }
    return text;
}

}  // namespace

void ReadVorEndpoint(Ostrel::Domain::Model::VorEndpointModel& model, ViewModel::ReadResponse& response) {
    auto& vor = *model.VorComs;
    const auto status = vor.GetStatus();
    if (!status) throw InvalidOperationException("The endpoint returned no status.");
    const ET type = model.Status().EndpointType;
    // The serial number steers the flag correction, the operating mode query and the high power
    // offer below.
    const uint32_t serialNumber = model.SerialNumber();
    // The fresh flags need the same correction for the endpoint's generation.
    status->UpdateFromSerialNumber(serialNumber);
    const uint32_t reading = vor.GetReading(type);
    const auto operatingMode = vor.GetOperatingMode(type, serialNumber);

    auto& parameters = response.Parameters();
    parameters.Add(View::EndpointSerialNumber(std::to_string(serialNumber)));
    parameters.Add(View::EndpointOperatingMode(static_cast<uint16_t>(operatingMode)));
    parameters.Add(View::EndpointReading(reading));
    // A type without a description leaves just the "Teskar Vor " prefix.
    parameters.Add(
        View::EndpointCellEndpointName("Teskar Vor " + Model::Endpoint::GetRegisterTypeDescription(type).value_or("")));
    parameters.Add(View::EndpointStatus(VorStatusText(*status)));

    auto& actions = response.Actions();
    actions.Add(Actions::EndpointStart());
    actions.Add(Actions::EndpointStop());
    actions.Add(Actions::EndpointPause());
    // An endpoint with an encoder is offered its force read.
    if (model.RequiresForceRead())
        actions.Add(Actions::EndpointForceRead(false));
    else if (model.CanEditReading())
        actions.Add(Actions::EndpointProgram());
    // The bound is inclusive: 80,000,000 gets the high power action and 79,999,999 does not.
    if (serialNumber >= 80'000'000u) actions.Add(Actions::EndpointVorHighPower());
    response.Device = "Teskar Endpoint";
}

}  // namespace Varnok::Ostrel::Commands
