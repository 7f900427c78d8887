#pragma once
// The fixed JSON forms in which responses reach the front end. A form says
// how names and enumeration values are written, whether the text is indented
// and whether the response's own kind or only the envelope is written.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/EnumNames.hpp"
#include "domain/json/JsonNaming.hpp"

namespace Varnok::Ostrel::ViewModel {

using JsonValue = nlohmann::ordered_json;

struct JsonForm {
    enum class EnumValues { Names, CamelCaseNames, Numbers };

    Domain::JsonNaming Naming = Domain::JsonNaming::Declared;
    EnumValues Enums = EnumValues::Names;
    bool Indented = false;
    // False: only the envelope's own members, whatever the response's kind.
    bool OwnKind = true;

    // ReactResponse.Json: camel case, indented, envelope members only.
    static JsonForm Envelope() { return {Domain::JsonNaming::CamelCase, EnumValues::CamelCaseNames, true, false}; }
    // GetProgramDataResponse.Json.
    static JsonForm Programming() { return {}; }
    // The native modules' response writer.
    static JsonForm Host() { return {}; }
    // The programming module's save answer.
    static JsonForm Save() { return {}; }
    // The cancel answer: enumeration values as numbers.
    static JsonForm Cancel() { return {Domain::JsonNaming::Declared, EnumValues::Numbers, false, true}; }

    std::string Name(std::string_view declared) const { return Domain::JsonName(declared, Naming); }

    // Value is a parameter only so that the JSON library is needed where Enum
    // is called, not where it is declared.
    template <class E, class Value = JsonValue>
    Value Enum(E value) const {
        return EnumValue(static_cast<std::int64_t>(value), ToString(value));
    }

    std::string Dump(const JsonValue& json) const;

private:
    // An enumeration value as this form writes it, given its number and declared name.
    JsonValue EnumValue(std::int64_t number, std::string_view name) const;
};

}  // namespace Varnok::Ostrel::ViewModel
