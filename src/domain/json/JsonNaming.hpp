#pragma once
// How a response writer names the members of the records it writes: as
// declared, or in camel case.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/EnumNames.hpp"

namespace Varnok::Ostrel::Domain {

VARNOK_ENUM(JsonNaming, std::int32_t,
    Declared = 0,
    CamelCase = 1);

// The member name under `naming`; camel case lowers the leading capitals as
// the platform's camel-case policy does ("ID" -> "id", "URLValue" -> "urlValue").
std::string JsonName(std::string_view declared, JsonNaming naming);

}  // namespace Varnok::Ostrel::Domain
