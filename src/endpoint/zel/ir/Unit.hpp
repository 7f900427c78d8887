#pragma once
#include <array>
#include <cstdint>

#include "core/EnumNames.hpp"

namespace Varnok::Communication::Teskar {

// The meter port of an endpoint that serves two meters; sent as one byte.
enum class Unit : std::int32_t {
    First = 0,
    Second = 1,
};

}  // namespace Varnok::Communication::Teskar

template <>
struct Varnok::EnumNames<Varnok::Communication::Teskar::Unit> {
    using E = Varnok::Communication::Teskar::Unit;
    static constexpr std::array<EnumEntry<E>, 2> Entries{{{E::First, "First"}, {E::Second, "Second"}}};
};
