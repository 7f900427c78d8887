/*
 * Turns floats into JSON doubles by way of their shortest decimal text, so 0.1f is written as 0.1
 * and not 0.10000000149011612.
 */
#include "domain/json/JsonValues.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace Varnok::Ostrel::Domain::JsonValues {

Json Float(float value) {
    // JSON has no NaN or infinity, so they become null.
    if (!std::isfinite(value)) return Json(nullptr);
    const std::string text = fmt::format("{}", value);
    double shortest = 0;
    std::from_chars(text.data(), text.data() + text.size(), shortest);
    return Json(shortest);
}

Json Nullable(const std::optional<float>& value) { return value ? Float(*value) : Json(nullptr); }

}  // namespace Varnok::Ostrel::Domain::JsonValues
