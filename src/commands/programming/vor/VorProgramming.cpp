/*
 * Builds an endpoint's programming screen from its view, and writes a saved screen's readings back
 * through the model's VorComs. A save keeps a fixed order: parse, compare serial numbers, collect
 * the readings, check them all against the endpoint's type, then write.
 */
#include "commands/programming/vor/VorProgramming.hpp"

#include <fmt/format.h>

#include "commands/programming/ReadingItems.hpp"
#include "commands/programming/SerialNumberCheck.hpp"
#include "core/Exceptions.hpp"
#include "core/text/JsonText.hpp"
#include "viewmodel/view/VorEndpointView.hpp"

namespace Varnok::Ostrel::Commands {

namespace {
// The largest value 24 bits hold, 16777215; 16777216 is the first one refused.
constexpr uint32_t Largest24BitReading = 0xFFFFFF;
}

void GetVorProgrammableItems(Ostrel::Domain::Model::VorEndpointModel& model,
                             ViewModel::GetProgramDataResponse& response) {
    using View = Domain::View::VorEndpointView;
    response.Device = "Teskar Endpoint";
    // Items are appended, so anything already in response.Data stays in front.
    for (auto& item : View::ProgrammableItems(model)) response.Data.push_back(std::move(item));
    response.Actions.AddRange(View::Actions(model));
}

void SetVorProgrammableItems(Ostrel::Domain::Model::VorEndpointModel& model, std::string_view json) {
    using Varnok::Communication::Teskar::EndpointType;
    const auto document = Varnok::Text::ParseJson<Domain::JsonExtensions::JsonElement>(json);
    CheckSerialNumber(document, model.SerialNumber());
    const auto readings = CurrentReadings(document);
    if (readings.empty()) return;
    const EndpointType type = model.Status().EndpointType;
    // A pass of its own: checked inside the write loop, readings 5 and 16777216 would leave 5
    // written before the second one threw.
    for (const uint32_t reading : readings) {
        if (type != EndpointType::YKT && reading > Largest24BitReading)
            throw ArgumentOutOfRangeException(
                "reading", fmt::format("The reading {} does not fit the endpoint's 24-bit reading.", reading));
    }
    for (const uint32_t reading : readings) model.VorComs->SetReading(reading, type);
}

}  // namespace Varnok::Ostrel::Commands
