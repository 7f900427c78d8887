/*
 * Builds the mask for a chosen decimal limit: 2 gives ^[0-9]*(\.[0-9]{0,2})?$.
 */
#include "domain/vocabulary/Vocabularies.hpp"

#include <fmt/format.h>

namespace Varnok::Ostrel {

std::string InputMasks::Fixed(std::int32_t decimalDigits) {
    return fmt::format(R"(^[0-9]*(\.[0-9]{{0,{}}})?$)", decimalDigits);
}

}  // namespace Varnok::Ostrel
