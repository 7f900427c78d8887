#pragma once
// The readings an endpoint's saved programming screen carries: the "Data"
// items whose id is the current reading's and whose value reads as one.
#include <cstdint>
#include <string_view>
#include <vector>

namespace Varnok::Ostrel::Commands {

// In array order, one per item that carries one. Text that is not a number is
// no reading; a number out of range, true or false fail (FormatException,
// InvalidOperationException), as does text that is not JSON or a "Data" that
// is missing or no array.
std::vector<std::uint32_t> CurrentReadings(std::string_view json);

}  // namespace Varnok::Ostrel::Commands
