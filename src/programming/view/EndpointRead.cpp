/*
 * Turns the models read from an endpoint into the parameters shown for it. ToDeviceParameters
 * passes the same data to four independent builders, and each returns null when its model or value
 * is absent. The meter mode decides where the dial count comes from: QxnDials needs IsQxn, while
 * Dials and SerialNumber go through MeterIdTable, which refuses it. So at most one dial count
 * appears, and none at all when the data has no meter mode. The raw reading does not depend on the
 * mode.
 */
#include "programming/view/EndpointRead.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "core/collections/OfType.hpp"
#include "domain/models/ModelParameters.hpp"
#include "domain/records/GroupAndOrder.hpp"
#include "domain/vocabulary/Parameters.hpp"
#include "platform/model/FlowRateModel.hpp"
#include "platform/model/SecurityLockModels.hpp"
#include "programming/MeterModeModel.hpp"
#include "programming/model/PulseInputConfigurationModel.hpp"

namespace Varnok::Ostrel::Domain::View {

namespace {

using Ostrel::Model::GroupAndOrder;
using Data = std::vector<EndpointRead::DataPtr>;
using Names = Ostrel::Parameters;
namespace PM = Varnok::Pelagon::Model;
namespace PD = Model::Pelagon::Data;

using Collections::FirstOfType;

using Models::IsBlank;

EndpointRead::ParameterPtr Single(GroupAndOrder group, std::string_view name, std::string value,
                                  std::string_view valueType = "string") {
    return Models::StringParameter(group, name, std::move(value), valueType);
}

// The meter-id table speaks for the meter unless the endpoint counts register pulses.
std::shared_ptr<PM::MeterIdTableModel> MeterIdTable(const Data& data) {
    const auto mode = FirstOfType<PD::MeterModeModel>(data);
    // An unknown mode is treated like the register-pulse mode here: without a mode model the table
    // is not used, even if it is in the data.
    if (!mode || mode->IsQxn()) return nullptr;
    return FirstOfType<PM::MeterIdTableModel>(data);
}

}  // namespace

std::vector<EndpointRead::ParameterPtr> EndpointRead::ToDeviceParameters(const std::vector<DataPtr>& data) {
    std::vector<ParameterPtr> parameters;
    // The order of this list is the order of the result; builders that return null leave no gap.
    for (auto* builder : {&QxnDials, &Dials, &SerialNumber, &CurrentMeterReading})
        if (auto parameter = builder(data)) parameters.push_back(std::move(parameter));
    return parameters;
}

EndpointRead::ParameterPtr EndpointRead::QxnDials(const std::vector<DataPtr>& data) {
    const auto mode = FirstOfType<PD::MeterModeModel>(data);
    if (!mode || !mode->IsQxn()) return nullptr;
    const auto input = FirstOfType<PD::PulseInputConfigurationModel>(data);
    // Only an absent count is dropped; a count of 0 is shown as "0".
    if (!input || !input->DialCount) return nullptr;
    // Same parameter name as in Dials, but under the endpoint's group and not the meter's, because
    // the pulse input belongs to the endpoint.
    return Single(GroupAndOrder::Endpoint, Names::EndpointNumberOfDials, std::to_string(*input->DialCount));
}

EndpointRead::ParameterPtr EndpointRead::Dials(const std::vector<DataPtr>& data) {
    const auto table = MeterIdTable(data);
    if (!table) return nullptr;
    const auto dials = table->DialCount();
    if (!dials) return nullptr;
    return Single(GroupAndOrder::Meter, Names::EndpointNumberOfDials, std::to_string(*dials));
}

EndpointRead::ParameterPtr EndpointRead::SerialNumber(const std::vector<DataPtr>& data) {
    const auto table = MeterIdTable(data);
    if (!table) return nullptr;
    auto serial = table->SerialNumber();
    // The dereference below relies on this test turning away an absent serial as well as a blank
    // one.
    if (IsBlank(serial)) return nullptr;
    return Single(GroupAndOrder::Meter, Names::EndpointSerialNumber, std::move(*serial));
}

EndpointRead::ParameterPtr EndpointRead::CurrentMeterReading(const std::vector<DataPtr>& data) {
    const auto reading = FirstOfType<PM::CurrentMeterReadingModel>(data);
    // A reading of 0 is a value and is shown; only a missing one is left out. The text is the
    // plain number, marked as "number" where the other builders keep the default "string".
    if (!reading || !reading->Value) return nullptr;
    return Single(GroupAndOrder::Endpoint, Names::EndpointCurrentMeterReading, std::to_string(*reading->Value),
                  "number");
}

}  // namespace Varnok::Ostrel::Domain::View
