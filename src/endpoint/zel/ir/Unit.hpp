#pragma once
#include <array>
#include <cstdint>

#include "core/EnumNames.hpp"

namespace Varnok::Communication::Teskar {

// The meter port of an endpoint that serves two meters; sent as one byte.
VARNOK_ENUM(Unit, std::int32_t,
    First = 0,
    Second = 1);

}  // namespace Varnok::Communication::Teskar
