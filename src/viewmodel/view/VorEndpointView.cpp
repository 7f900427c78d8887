/*
 * Turns a Vor endpoint model into the items and the action of its programming screen. Both public
 * lists go through one template, which runs the builders whose return type matches the list asked
 * for and drops null actions. Asking for actions therefore leaves the model unread, while asking
 * for items calls its Reading.
 */
#include "viewmodel/view/VorEndpointView.hpp"

#include <string>
#include <type_traits>

#include "domain/records/GroupAndOrder.hpp"
#include "domain/vocabulary/ParameterIds.hpp"
#include "domain/vocabulary/Parameters.hpp"
#include "domain/vocabulary/Vocabularies.hpp"
#include "viewmodel/view/Actions.hpp"

namespace Varnok::Ostrel::Domain::View {

namespace {

// An item is a plain value and counts as present; an action is a pointer, and a null one is left
// out of the list.
template <class R>
bool IsSomething(const R& result) {
    if constexpr (std::is_same_v<R, VorEndpointView::ActionPtr>)
        return result != nullptr;
    else
        return true;
}

}  // namespace

template <class Result>
std::vector<Result> VorEndpointView::Items(EndpointModel& model) {
    std::vector<Result> results;
    // The type test comes first, so a builder of the other kind never reads the endpoint.
    const auto keep = [&](auto builder) {
        if constexpr (std::is_same_v<decltype(builder(model)), Result>) {
            auto result = builder(model);
            if (IsSomething(result)) results.push_back(std::move(result));
        }
    };
    // These calls fix the order of the results; a builder not passed to keep appears in neither
    // list.
    keep(&VorEndpointView::Reading);
    keep(&VorEndpointView::SetProgramData);
    return results;
}

// The template body is in this source file, so the two instantiations declared extern in the
// header must be emitted here for callers elsewhere to link.
template std::vector<ViewModel::ProgrammableItem> VorEndpointView::Items(EndpointModel&);
template std::vector<VorEndpointView::ActionPtr> VorEndpointView::Items(EndpointModel&);

std::vector<ViewModel::ProgrammableItem> VorEndpointView::ProgrammableItems(EndpointModel& model) {
    return Items<ViewModel::ProgrammableItem>(model);
}

std::vector<VorEndpointView::ActionPtr> VorEndpointView::Actions(EndpointModel& model) {
    return Items<ActionPtr>(model);
}

ViewModel::ProgrammableItem VorEndpointView::Reading(EndpointModel& model) { return CurrentReading(model.Reading()); }

VorEndpointView::ActionPtr VorEndpointView::SetProgramData(EndpointModel&) {
    return ViewModel::Actions::SetProgramData();
}

ViewModel::ProgrammableItem VorEndpointView::CurrentReading(std::uint32_t reading) {
    auto value = std::make_shared<ViewModel::ProgrammableItemValue<std::uint32_t>>();
    value->Id = std::string(ParameterIds::EndpointCurrentReading);
    value->Value = reading;
    value->ValueType = "number";
    value->MinValue = std::int32_t{0};
    // 0xFFFFFF is 16,777,215, which has eight digits and so fits a mask of eight digits.
    value->MaxValue = std::int32_t{0xFFFFFF};
    value->Mask = std::string(InputMasks::EightDigitInteger);

    ViewModel::ProgrammableItem item;
    item.Name = std::string(Ostrel::Parameters::EndpointCurrentMeterReading);
    item.Id = std::string(ParameterIds::EndpointCurrentReading);
    item.SetGroupAndOrder(Ostrel::Model::GroupAndOrder::Endpoint);
    item.ParameterType = ViewModel::ProgrammableItemParameterType::Endpoint;
    item.Value = std::move(value);
    return item;
}

}  // namespace Varnok::Ostrel::Domain::View
