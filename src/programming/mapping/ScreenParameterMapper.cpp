/*
 * Turns the meter's table of configured screens into one parameter that lists the screen names.
 * Map reads a screen id from each table cell, looks it up in the programming model's catalogue,
 * sorts the hits and joins their names. It also consults the process variables saved earlier in
 * the same response.
 */
#include "programming/mapping/ScreenParameterMapper.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include "core/Exceptions.hpp"

#include "domain/vocabulary/Parameters.hpp"
#include "platform/model/QuorinProcessVariablesModel.hpp"
#include "platform/protocol/PelagonTable.hpp"
#include "programming/model/KavloProgrammingModel.hpp"

namespace Varnok::Ostrel::Mapping {

namespace {

using Domain::Model::Pelagon::KavloProgrammingModel;
constexpr std::uint8_t EventCounterScreen = 27;

// Without the saved process variables the answer is no, which hides the event counter screen.
bool IsMid(const IReadResponse& response) {
    const auto process = response.GetValue<Pelagon::Model::QuorinProcessVariablesModel>(
        Pelagon::Model::PelagonLocalKey::QuorinProcessVariables);
    return process && process->IsMid();
}

}  // namespace

void ScreenParameterMapper::Map(const ParameterPtr& parameter, IReadResponse& response) {
    if (!parameter || !parameter->Data) throw ArgumentNullException("parameter");
    const bool mid = IsMid(response);
    auto& data = *parameter->Data;
    data.SeekToBeginning();
    const Pelagon::PelagonTable table(data, parameter->StreamCreator);

    const auto& catalogue = KavloProgrammingModel::ScreenLookupById();
    std::vector<KavloProgrammingModel::ScreenPtr> screens;
    for (const auto& entry : table.Entries) {
        if (!entry || !entry->Data()) continue;
        auto& cell = *entry->Data();
        cell.SeekToBeginning();
        const std::uint8_t id = cell.ReadByte();
        if (id == EventCounterScreen && !mid) continue;
        // Ids the catalogue does not know are skipped, so the lookup below sees known ids only.
        if (!catalogue.ContainsKey(id)) continue;
        screens.push_back(catalogue[id]);
    }
    // Stable, so screens of equal order stay in table order.
    std::stable_sort(screens.begin(), screens.end(), [](const auto& a, const auto& b) { return a->Order < b->Order; });
    std::vector<std::string> names;
    for (const auto& screen : screens) names.push_back(screen->DisplayName.value_or(screen->Name));

    auto shown = std::make_shared<Model::SingleDeviceParameter>();
    shown->SetGroupAndOrder(Model::GroupAndOrder::Kavlo);
    shown->Name = std::string(Parameters::KavloScreens);
    // With no screens left the parameter is still added, with an empty value.
    shown->Value = fmt::format("{}", fmt::join(names, ", "));
    shown->ValueType = "screens";
    response.Parameters().Add(shown);
}

}  // namespace Varnok::Ostrel::Mapping
