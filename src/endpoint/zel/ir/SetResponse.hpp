#pragma once
#include <array>
#include <cstdint>

#include "core/EnumNames.hpp"

namespace Varnok::Communication::Teskar {

// What a "set" command's reply byte says. The byte is passed on as it came,
// so values outside this list (a valve's 0xF0, 0xF1) reach the caller too.
VARNOK_ENUM(SetResponse, std::int32_t,
    Unknown = -2147483647 - 1,
    Ok = 0,
    ChecksumError = 254,
    CommandFailed = 255);

}  // namespace Varnok::Communication::Teskar
