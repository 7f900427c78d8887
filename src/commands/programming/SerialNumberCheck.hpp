#pragma once
// The get answer names the device it was read from in its root
// "SerialNumber"; a saved screen meant for another device must not reach the
// one now in front of the head (the head may have been moved meanwhile).
#include <cstdint>
#include <optional>

#include "domain/json/JsonExtensions.hpp"

namespace Varnok::Ostrel::Commands {

// "DI-119" when the text's root serial number (a number or its decimal text)
// is not `serialNumber`; a text without one, or with null, passes.
void CheckSerialNumber(const Domain::JsonExtensions::JsonElement& document, std::optional<uint32_t> serialNumber);

}  // namespace Varnok::Ostrel::Commands
