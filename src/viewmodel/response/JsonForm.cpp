/*
 * Renders enumeration values and whole documents as the form's settings ask.
 */
#include "viewmodel/response/JsonForm.hpp"

#include <nlohmann/json.hpp>

namespace Varnok::Ostrel::ViewModel {

JsonValue JsonForm::EnumValue(std::int64_t number, std::string_view name) const {
    switch (Enums) {
        case EnumValues::Numbers: return number;
        case EnumValues::CamelCaseNames: return Domain::JsonName(name, Domain::JsonNaming::CamelCase);
        case EnumValues::Names:
        default: return std::string(name);
    }
}

// Indented uses two spaces per level, otherwise one line; dump throws on strings that are not
// valid UTF-8.
std::string JsonForm::Dump(const JsonValue& json) const { return Indented ? json.dump(2) : json.dump(); }

}  // namespace Varnok::Ostrel::ViewModel
