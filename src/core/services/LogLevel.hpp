#pragma once
#include <cstdint>

namespace Varnok::Services::Model {

// The numbers are the stored and compared values; they are not in order of severity.
enum class LogLevel : std::int32_t {
    Debug = 0,
    Error = 1,
    Info = 2,
    Warn = 3,
};

}  // namespace Varnok::Services::Model
