#pragma once
// Member values as the response writers put them: absent values as JSON null.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace Varnok::Ostrel::Domain::JsonValues {

using Json = nlohmann::ordered_json;

template <class T>
Json Nullable(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// A float written with the fewest digits that read back as the same float
// (1.1f as 1.1, not as the double nearest to it).
Json Float(float value);
Json Nullable(const std::optional<float>& value);

}  // namespace Varnok::Ostrel::Domain::JsonValues
