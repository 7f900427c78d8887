#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace Varnok::Communication::Teskar::Zel::Model {

// Two upper-case digits per byte joined by "-" ("0A-1B-FF"); empty for no bytes.
std::string DashedHex(std::span<const std::uint8_t> bytes);

}  // namespace Varnok::Communication::Teskar::Zel::Model
