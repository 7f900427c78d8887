#pragma once
// How a device operation ended, as the front end reads it from every response.
#include <array>
#include <cstdint>

#include "core/EnumNames.hpp"

namespace Varnok::Ostrel::ViewModel {

VARNOK_ENUM(ResponseStatus, std::int32_t,
    Error = 0,
    Failed = 1,
    Success = 2);

}  // namespace Varnok::Ostrel::ViewModel
