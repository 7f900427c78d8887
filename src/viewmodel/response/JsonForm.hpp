#pragma once
// The fixed JSON forms in which responses reach the front end. A form says
// how names and enumeration values are written, whether the text is indented
// and whether the response's own kind or only the envelope is written.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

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

    template <class E>
    JsonValue Enum(E value) const {
        switch (Enums) {
            case EnumValues::Numbers: return static_cast<std::int64_t>(value);
            case EnumValues::CamelCaseNames: return Domain::JsonName(ToString(value), Domain::JsonNaming::CamelCase);
            case EnumValues::Names:
            default: return ToString(value);
        }
    }

    std::string Dump(const JsonValue& json) const { return Indented ? json.dump(2) : json.dump(); }
};

}  // namespace Varnok::Ostrel::ViewModel
