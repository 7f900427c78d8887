#pragma once
// The names a new file of the user's folders takes when the one asked for is
// taken: "name", then "name (2)", "name (3)" and on, each within the length a
// file name may have.
#include <cstddef>
#include <string>
#include <string_view>

namespace Varnok::Ostrel::HostServices {

// Bytes of one name on the system's file systems (NAME_MAX).
constexpr std::size_t MaxNameBytes = 255;

// The `n`th name for `name`: the name itself for 1, else "stem (n).ext". The
// stem is shortened to fit MaxNameBytes, never inside a UTF-8 character; an
// extension that leaves no room for " (n)" is taken as part of the stem.
std::string NameVariant(std::string_view name, int n);

}  // namespace Varnok::Ostrel::HostServices
