/*
 * Builds the reading and dial-count items by filling a text value first and then wrapping it in an
 * item that carries the endpoint's group and parameter type. One helper does the wrapping for both
 * text items, while the VOR reading is handed on to another view that builds its own. The optional
 * forms only test for presence and then call the plain form, so what an item contains is decided
 * in one place.
 */
#include "programming/view/ProgrammableParameters.hpp"

#include <memory>
#include <string>
#include <string_view>

#include "domain/records/GroupAndOrder.hpp"
#include "domain/vocabulary/ParameterIds.hpp"
#include "domain/vocabulary/Parameters.hpp"
#include "domain/vocabulary/Vocabularies.hpp"
#include "programming/model/PelagonDataModel.hpp"
#include "viewmodel/view/VorEndpointView.hpp"

namespace Varnok::Ostrel::Domain::View {

namespace {

using ViewModel::ProgrammableItemValue;
using TextValue = ProgrammableItemValue<std::optional<std::string>>;

// The item takes over the value pointer, so callers move theirs in. Both callers put the same id
// on the value and on the item.
ProgrammableParameters::Item EndpointItem(std::string_view name, std::string_view id,
                                          std::shared_ptr<ViewModel::ProgrammableItemValue<>> value) {
    ProgrammableParameters::Item item;
    item.Name = std::string(name);
    item.Id = std::string(id);
    item.SetGroupAndOrder(Ostrel::Model::GroupAndOrder::Endpoint);
    item.ParameterType = ViewModel::ProgrammableItemParameterType::Endpoint;
    item.Value = std::move(value);
    return item;
}

}  // namespace

ProgrammableParameters::Item ProgrammableParameters::EndpointCurrentReading(std::uint32_t reading) {
    auto value = std::make_shared<TextValue>();
    value->Id = std::string(ParameterIds::EndpointCurrentReading);
    // There is no padding or grouping, so a reading of 42 becomes "42".
    value->Value = std::to_string(reading);
    value->ValueType = "string";
    value->Mask = std::string(InputMasks::NineDigitInteger);
    return EndpointItem(Ostrel::Parameters::EndpointCurrentMeterReading, ParameterIds::EndpointCurrentReading,
                        std::move(value));
}

std::optional<ProgrammableParameters::Item> ProgrammableParameters::EndpointCurrentReading(
    std::optional<std::uint32_t> reading) {
    if (!reading) return std::nullopt;
    return EndpointCurrentReading(*reading);
}

ProgrammableParameters::Item ProgrammableParameters::VorEndpointCurrentReading(std::uint32_t reading) {
    return VorEndpointView::CurrentReading(reading);
}

ProgrammableParameters::Item ProgrammableParameters::EndpointDialCount(std::uint8_t count) {
    auto value = std::make_shared<TextValue>();
    value->Id = std::string(ParameterIds::EndpointDialCount);
    value->Value = std::to_string(count);
    value->ValueType = "string";
    // The list has to exist before the loop can append to it. Each key is decimal text like the
    // value above, so a count of 6 gives "6" and matches the entry whose EnumValue is 6.
    value->Selections.emplace();
    for (const auto& entry : Model::Pelagon::PelagonDataModel::DigitsFromEncoderDataSource())
        value->Selections->emplace_back(std::to_string(entry.EnumValue), entry.StringValue);
    return EndpointItem(Ostrel::Parameters::EndpointDialCount, ParameterIds::EndpointDialCount, std::move(value));
}

std::optional<ProgrammableParameters::Item> ProgrammableParameters::EndpointDialCount(
    std::optional<std::uint8_t> count) {
    if (!count) return std::nullopt;
    return EndpointDialCount(*count);
}

}  // namespace Varnok::Ostrel::Domain::View
