#pragma once
// The readings an endpoint's saved programming screen carries: the "Data"
// items whose id is the current reading's and whose value reads as one.
#include <cstdint>
#include <vector>

#include "domain/json/JsonExtensions.hpp"

namespace Varnok::Ostrel::Commands {

// In array order, one per item that carries one. Text that is not a number is
// no reading; a number out of range, true or false fail (FormatException,
// InvalidOperationException), as does a "Data" that is missing or no array.
std::vector<std::uint32_t> CurrentReadings(const Domain::JsonExtensions::JsonElement& root);

}  // namespace Varnok::Ostrel::Commands
