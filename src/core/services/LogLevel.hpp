#pragma once
#include <cstdint>

#include "core/EnumNames.hpp"

namespace Varnok::Services::Model {

// The numbers are the stored and compared values; they are not in order of severity.
VARNOK_ENUM(LogLevel, std::int32_t,
    Debug = 0,
    Error = 1,
    Info = 2,
    Warn = 3);

}  // namespace Varnok::Services::Model
