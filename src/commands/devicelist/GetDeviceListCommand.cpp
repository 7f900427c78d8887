/*
 * Assembles the home screen's answer from tables written into the code, so the result depends on
 * no device or stored state. Execute builds one card per kind of device, asks GetExpertMode for
 * the expert card, then adds the navigation entry and the success status. The expert card offers
 * many of the same actions again, but as copies carrying their own group and order.
 */
#include "commands/devicelist/GetDeviceListCommand.hpp"

#include <initializer_list>
#include <optional>
#include <string>

#include "viewmodel/view/Actions.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

using ViewModel::Actions;
using ActionPtr = Actions::ActionPtr;

// Keeps the order of the list and stores the given pointers themselves, so a change made through
// the card would reach the same action object.
std::shared_ptr<ViewModel::ReadResponse> Card(std::string device, std::initializer_list<ActionPtr> actions) {
    auto card = std::make_shared<ViewModel::ReadResponse>();
    card->Device = std::move(device);
    for (const auto& action : actions) card->Actions().push_back(action);
    return card;
}

// One entry of the expert card: the action to copy and the values written over that copy.
struct ExpertRow {
    ActionPtr Source;
    const char* Group;
    int32_t OrderGroup;
    // None: the source's own.
    std::optional<int32_t> OrderName;
};

}  // namespace

DeviceList GetDeviceListCommand::Execute() const {
    DeviceList list;
    list.Devices = {
        Card("Kavlo Plus Valve", {Actions::ReadDevice(), Actions::ValveRehome(), Actions::ValveTest(true)}),
        Card("Teskar Endpoint", {Actions::ReadDevice(), Actions::EndpointForceRead(false), Actions::QuickRead()}),
        Card("Kavlo G2", {Actions::MeterActivate(true), Actions::StorageMode(true), Actions::ReadDevice(),
                          Actions::ExtractData(), Actions::Program()}),
        Card("IR Communication Device", {Actions::WriteConfiguration()}),
    };
    list.ExpertMode = GetExpertMode();
    list.LeftNavActions.push_back(Actions::ReadDevice());
    list.Status = ViewModel::ResponseStatus::Success;
    return list;
}

std::shared_ptr<ViewModel::ReadResponse> GetDeviceListCommand::GetExpertMode() const {
    const ExpertRow rows[] = {
        {Actions::ReadDevice(), "Meter", 2, 1},
        {Actions::Program(), "Meter", 2, 2},
        {Actions::ExtractData(), "Meter", 2, 3},
        {Actions::MeterActivate(true), "Meter", 2, 7},
        {Actions::StorageMode(true), "Meter", 2, std::nullopt},
        {Actions::ReadDevice(), "Endpoint", 3, 1},
        {Actions::EndpointProgram(), "Endpoint", 3, 2},
        {Actions::EndpointForceRead(false), "Endpoint", 3, 3},
        {Actions::EndpointActivation(true), "Endpoint", 3, 4},
        {Actions::StorageMode(true), "Endpoint", 3, 5},
        {Actions::ReadDevice(), "Valve", 4, 1},
        {Actions::ValveTest(true), "Valve", 4, 2},
        {Actions::ValveRehome(), "Valve Movement", 5, 1},
        {Actions::ValveOpen(true), "Valve Movement", 5, 2},
        {Actions::ValveRestrict(true), "Valve Movement", 5, 3},
        {Actions::ValvePartial(true), "Valve Movement", 5, 4},
    };
    auto card = std::make_shared<ViewModel::ReadResponse>();
    card->Device = "Expert Mode";
    for (const auto& row : rows) {
        // The copy is what makes regrouping possible: ReadDevice appears in three rows, with group
        // orders 2, 3 and 4, and writing to the source could alter an action that another card
        // holds.
        auto copy = std::make_shared<Model::DeviceAction>(*row.Source);
        copy->Group = row.Group;
        copy->OrderGroup = row.OrderGroup;
        // The Meter row of StorageMode has no order here and keeps the source's own, while its
        // Endpoint row is given 5.
        if (row.OrderName) copy->OrderName = *row.OrderName;
        card->Actions().push_back(std::move(copy));
    }
    return card;
}

}  // namespace Varnok::Ostrel::Commands
