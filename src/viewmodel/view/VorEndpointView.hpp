#pragma once
// The programming screen of a Vor edition endpoint: its reading item and the
// save action.
#include <cstdint>
#include <memory>
#include <vector>

#include "domain/endpoint/VorEndpointModel.hpp"
#include "domain/records/DeviceAction.hpp"
#include "viewmodel/items/ProgrammableItem.hpp"

namespace Varnok::Ostrel::Domain::View {

class VorEndpointView {
public:
    using EndpointModel = Varnok::Ostrel::Domain::Model::VorEndpointModel;
    using ActionPtr = std::shared_ptr<Varnok::Ostrel::Model::DeviceAction>;

    VorEndpointView() = delete;

    // The results of the builders that give a Result (ViewModel::ProgrammableItem
    // or ActionPtr), in builder order; only those builders run.
    template <class Result>
    static std::vector<Result> Items(EndpointModel& model);
    static std::vector<ViewModel::ProgrammableItem> ProgrammableItems(EndpointModel& model);
    static std::vector<ActionPtr> Actions(EndpointModel& model);

    // The endpoint's reading, fetched over the link on first use.
    static ViewModel::ProgrammableItem Reading(EndpointModel& model);
    static ActionPtr SetProgramData(EndpointModel& model);

    // The reading item for a given reading, as a number. The 24-bit limits
    // only tell the front end what may be entered; a larger reading still builds.
    static ViewModel::ProgrammableItem CurrentReading(std::uint32_t reading);
};

extern template std::vector<ViewModel::ProgrammableItem> VorEndpointView::Items(VorEndpointView::EndpointModel&);
extern template std::vector<VorEndpointView::ActionPtr> VorEndpointView::Items(VorEndpointView::EndpointModel&);

}  // namespace Varnok::Ostrel::Domain::View
