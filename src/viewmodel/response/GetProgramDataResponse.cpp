/*
 * Writes items, actions and extra data, then the register snapshot if there is one, then the base
 * members. Json() switches to the programming form because the envelope form has OwnKind false and
 * would skip WriteKindMembers.
 */
#include "viewmodel/response/GetProgramDataResponse.hpp"

namespace Varnok::Ostrel::ViewModel {

std::string GetProgramDataResponse::Json() const { return ToJsonText(JsonForm::Programming()); }

void GetProgramDataResponse::WriteKindMembers(JsonValue& json, const JsonForm& form) const {
    JsonValue data = JsonValue::array();
    for (const auto& item : Data) data.push_back(item.ToJson(form));
    json[form.Name("Data")] = std::move(data);
    json[form.Name("Actions")] = WriteActions(Actions, form);
    json[form.Name("ExtraData")] = ExtraData;
    if (Drissellcd) json[form.Name("Drissellcd")] = Drissellcd->ToJson(form);
    ReactResponse::WriteKindMembers(json, form);
}

}  // namespace Varnok::Ostrel::ViewModel
