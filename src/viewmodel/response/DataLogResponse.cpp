/*
 * Puts the extracted log under "Data", written without the form, ahead of the base members.
 */
#include "viewmodel/response/DataLogResponse.hpp"

namespace Varnok::Ostrel::ViewModel {

void DataLogResponse::WriteKindMembers(JsonValue& json, const JsonForm& form) const {
    json[form.Name("Data")] = data.ToJson();
    ReactResponse::WriteKindMembers(json, form);
}

}  // namespace Varnok::Ostrel::ViewModel
