/*
 * Turns the home screen's answer into JSON text: Json passes the fixed Form to ToJsonText, and
 * WriteKindMembers writes the list's own members into the object before handing it to
 * ReactResponse for the rest.
 */
#include "commands/devicelist/DeviceList.hpp"

#include <nlohmann/json.hpp>

namespace Varnok::Ostrel::Commands {

ViewModel::JsonForm DeviceList::Form() {
    return {Domain::JsonNaming::Declared, ViewModel::JsonForm::EnumValues::Names, true, true};
}

std::string DeviceList::Json() const { return ToJsonText(Form()); }

void DeviceList::WriteKindMembers(ViewModel::JsonValue& json, const ViewModel::JsonForm& form) const {
    auto devices = ViewModel::JsonValue::array();
    // An empty card pointer becomes a JSON null instead of being skipped, so array positions match
    // Devices.
    for (const auto& card : Devices) devices.push_back(card ? card->ToJsonValue(form) : ViewModel::JsonValue(nullptr));
    json[form.Name("Devices")] = std::move(devices);
    json[form.Name("ExpertMode")] = ExpertMode ? ExpertMode->ToJsonValue(form) : ViewModel::JsonValue(nullptr);
    json[form.Name("LeftNavActions")] = ViewModel::WriteActions(LeftNavActions, form);
    ReactResponse::WriteKindMembers(json, form);
}

}  // namespace Varnok::Ostrel::Commands
