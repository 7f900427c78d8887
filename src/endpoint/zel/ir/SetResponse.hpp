#pragma once
#include <array>
#include <cstdint>

#include "core/EnumNames.hpp"

namespace Varnok::Communication::Teskar {

// What a "set" command's reply byte says. The byte is passed on as it came,
// so values outside this list (a valve's 0xF0, 0xF1) reach the caller too.
enum class SetResponse : std::int32_t {
    Unknown = -2147483647 - 1,
    Ok = 0,
    ChecksumError = 254,
    CommandFailed = 255,
};

}  // namespace Varnok::Communication::Teskar

template <>
struct Varnok::EnumNames<Varnok::Communication::Teskar::SetResponse> {
    using E = Varnok::Communication::Teskar::SetResponse;
    static constexpr std::array<EnumEntry<E>, 4> Entries{{
        {E::Unknown, "Unknown"},
        {E::Ok, "Ok"},
        {E::ChecksumError, "ChecksumError"},
        {E::CommandFailed, "CommandFailed"},
    }};
};
