/*
 * Writes the members of the read, update, operating-mode and port responses. Each WriteKindMembers
 * adds its own members and then calls the base's, which keeps derived members first. The parameter
 * and action lists go through two shared helpers, so they look the same in each response that uses
 * them.
 */
#include "viewmodel/response/ResponseKinds.hpp"

#include "viewmodel/response/RecordJson.hpp"

namespace Varnok::Ostrel::ViewModel {

JsonValue WriteParameters(const ParameterList& parameters, const JsonForm& form) {
    JsonValue list = JsonValue::array();
    for (const auto& parameter : parameters) {
        // A null parameter becomes a null element instead of being skipped, so the array keeps the
        // list's length and positions. WriteActions does the same for actions.
        list.push_back(PolymorphicWriteOnlyJsonConverter<Model::DeviceParameter>::Write(parameter, form));
    }
    return list;
}

JsonValue WriteActions(const ActionList& actions, const JsonForm& form) {
    JsonValue list = JsonValue::array();
    for (const auto& action : actions) list.push_back(WriteAction(action.get(), form));
    return list;
}

// Returns a copy of the list, empty for an unknown key, so it stays valid when the store changes.
// The models themselves are still shared with the store.
std::vector<ReadResponse::DataPtr> ReadResponse::SavedValues(const Pelagon::PelagonKey& key) const {
    const auto* list = Find(key);
    return list == nullptr ? std::vector<DataPtr>{} : *list;
}

void ReadResponse::WriteKindMembers(JsonValue& json, const JsonForm& form) const {
    json[form.Name("Parameters")] = WriteParameters(parameters, form);
    json[form.Name("Actions")] = WriteActions(actions, form);
    if (Drissellcd) json[form.Name("Drissellcd")] = Drissellcd->ToJson(form);
    ReactResponse::WriteKindMembers(json, form);
}

JsonValue ReadUpdate::ToJson(const JsonForm& form) const {
    JsonValue json = JsonValue::object();
    json[form.Name("Parameters")] = WriteParameters(parameters, form);
    return json;
}

// Takes over the parameters, status and error of a finished read; its actions, messages and stored
// models are not carried along. Status and error are replaced on each call, so an absent error
// clears an earlier one.
void ForceReadUpdateResponse::UpdateValues(const ReadResponse& readResponse) {
    update.Parameters().AddRange(readResponse.Parameters());
    Status = readResponse.Status;
    Error = readResponse.Error;
}

void ForceReadUpdateResponse::WriteKindMembers(JsonValue& json, const JsonForm& form) const {
    json[form.Name("Update")] = update.ToJson(form);
    ReactResponse::WriteKindMembers(json, form);
}

void OperatingModeActionResponse::WriteKindMembers(JsonValue& json, const JsonForm& form) const {
    // An absent action type is written as null, whereas an absent Drissellcd above is left out
    // entirely.
    json[form.Name("ActionType")] = ActionType ? JsonValue(*ActionType) : JsonValue(nullptr);
    ReactResponse::WriteKindMembers(json, form);
}

void GetPortsResponse::WriteKindMembers(JsonValue& json, const JsonForm& form) const {
    json[form.Name("Ports")] = ports;
    json[form.Name("CurrentPort")] = CurrentPort;
    ReactResponse::WriteKindMembers(json, form);
}

}  // namespace Varnok::Ostrel::ViewModel
