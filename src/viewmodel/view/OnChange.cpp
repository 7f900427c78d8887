/*
 * Builds the rules that tell the front end what to do when a setting changes. Lookup rules all go
 * through Rule, which turns a small Lookup entry and a meter size into a map naming the method to
 * call, its parameters and the setting it targets. The screen rule is put together by hand, since
 * it validates and calls nothing.
 */
#include "viewmodel/view/OnChange.hpp"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "domain/vocabulary/ParameterIds.hpp"

namespace Varnok::Ostrel::ViewModel {

namespace {

// Sent with ${label} unreplaced; no formatting is applied on this side, so the placeholder has to
// keep the form its reader expects.
constexpr std::string_view OutOfRangeMessage =
    "The previous value for ${label} is no longer valid.  Please select a new value for ${label}.";

struct Lookup {
    std::string_view Api;
    std::string_view Target;
    bool OutOfRangeError = false;
    std::optional<std::string_view> AdditionalItem{};
};

// Optional keys are left out rather than written as null or false. With size 3 and Api
// "getMeter420Properties" the rule holds Api "ProgrammingModule.getMeter420Properties", Parameters
// {"MeterSize": 3}, ValueProperty and Target, and nothing more.
OnChangeRule Rule(std::int32_t size, std::string_view valueProperty, const Lookup& lookup) {
    OnChangeRule rule;
    rule.emplace("Api", std::string("ProgrammingModule.") + std::string(lookup.Api));
    Model::UntypedMap parameters;
    parameters.emplace("MeterSize", size);
    rule.emplace("Parameters", Model::Json(std::move(parameters)));
    rule.emplace("ValueProperty", std::string(valueProperty));
    rule.emplace("Target", std::string(lookup.Target));
    if (lookup.OutOfRangeError) rule.emplace("TargetOutOfRangeError", std::string(OutOfRangeMessage));
    if (lookup.AdditionalItem)
        rule.emplace("AdditionalItems", Model::Json::array({std::string(*lookup.AdditionalItem)}));
    return rule;
}

}  // namespace

std::vector<OnChangeRule> OnChange::Screen() {
    OnChangeRule rule;
    rule.emplace("Validation", "groupEnabledRequired");
    rule.emplace("TargetProperty", "Enabled");
    rule.emplace("DefaultMessage", "All screens have been removed. Rate of Flow will be enabled by default.");
    rule.emplace("DefaultSkipMessage",
                 "All Segments OFF cannot be the only enabled screen. Rate of Flow will be enabled by default.");
    return {std::move(rule)};
}

std::vector<OnChangeRule> OnChange::NumberOfPulses(Varnok::Pelagon::Model::MeterSize size) {
    return {Rule(static_cast<std::int32_t>(size), "NumberOfPulses",
                 {.Api = "getMeterPulseWidthMax",
                  .Target = ParameterIds::MeterScaledPulseWidth,
                  .OutOfRangeError = true,
                  .AdditionalItem = ParameterIds::UnitOfVolume})};
}

// Yields four rules in table order, each with the same size. Only the billing units rule carries
// the out-of-range message, and the pulse width rule also names the pulses setting that the rule
// before it targets.
std::vector<OnChangeRule> OnChange::VolumeUnits(std::int32_t size) {
    const std::initializer_list<Lookup> lookups = {
        {.Api = "getBillingUnitsValues", .Target = ParameterIds::BillingUnits, .OutOfRangeError = true},
        {.Api = "getMeter420Properties", .Target = ParameterIds::Meter420MaxMeasurement},
        {.Api = "getMeterPulsesProperties", .Target = ParameterIds::MeterScaledUnscaledPulses},
        {.Api = "getMeterPulseWidthProperties",
         .Target = ParameterIds::MeterScaledPulseWidth,
         .AdditionalItem = ParameterIds::MeterScaledUnscaledPulses},
    };
    std::vector<OnChangeRule> rules;
    for (const auto& lookup : lookups) rules.push_back(Rule(size, "UnitOfMeasure", lookup));
    return rules;
}

}  // namespace Varnok::Ostrel::ViewModel
