/*
 * Builds the alarm driver model of a clear request from the items of its "Data" array, in their
 * order. Incomplete items are passed over, but an unknown alarm name or a malformed value fails
 * the whole request.
 */
#include <nlohmann/json.hpp>

#include "commands/alarms/AlarmBodies.hpp"
#include "core/Exceptions.hpp"
#include "domain/vocabulary/AlarmNames.hpp"

namespace Varnok::Ostrel::Commands::Alarms {

using Domain::Model::Pelagon::Data::AlarmDriverStatusModel;

std::shared_ptr<AlarmDriverStatusModel> ParseKavloRequest(const std::string& json) {
    const auto root = nlohmann::ordered_json::parse(json);
    if (!root.is_object() || !root.contains("Data") || !root["Data"].is_array())
        throw InvalidOperationException("The request has no \"Data\" array.");
    auto model = std::make_shared<AlarmDriverStatusModel>();
    for (const auto& item : root["Data"]) {
        // The contains tests must stay in front: operator[] on a const JSON object must not be
        // given a missing key.
        if (!item.is_object() || !item.contains("Name") || item["Name"].is_null()) continue;
        if (!item.contains("Enabled") || !item["Enabled"].is_boolean()) continue;
        const auto& names = Programming::AlarmNames::AlarmNamesValue();
        const auto index = names.find(item["Name"].get<std::string>());
        if (index == names.end()) throw InvalidOperationException("The request names an unknown alarm.");
        // at() throws when either level is missing, so an item that got this far cannot lose its
        // value silently.
        const auto& value = item.at("Value").at("Value");
        AlarmDriverStatusModel::Alarm alarm;
        alarm.AlarmIndex = index->second;
        // Value true with Enabled false gives WaitingToClear and Configuration 0; the two are
        // independent.
        alarm.State = static_cast<uint8_t>(value.get<bool>() ? AlarmDriverStatusModel::States::WaitingToClear
                                                             : AlarmDriverStatusModel::States::Active);
        alarm.Configuration = item["Enabled"].get<bool>() ? 1 : 0;
        model->AddAlarm(alarm);
    }
    return model;
}

}  // namespace Varnok::Ostrel::Commands::Alarms
