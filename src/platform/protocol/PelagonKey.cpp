#include "platform/protocol/PelagonKey.hpp"

#include <algorithm>

namespace Varnok::Pelagon {

// The tables are a few hundred rows at most and never change: a scan needs no
// cache and no lock.
std::optional<uint16_t> PelagonKey::FindRow(const PelagonKeyClass& keyClass, std::string_view name) {
    const auto it = std::find_if(keyClass.Rows.begin(), keyClass.Rows.end(),
                                 [name](const PelagonKeyRow& row) { return row.Name == name; });
    return it == keyClass.Rows.end() ? std::nullopt : std::optional<uint16_t>(it->Value);
}

bool PelagonKey::HasValue(const PelagonKeyClass& keyClass, uint16_t value) {
    return std::any_of(keyClass.Rows.begin(), keyClass.Rows.end(),
                       [value](const PelagonKeyRow& row) { return row.Value == value; });
}

}  // namespace Varnok::Pelagon
