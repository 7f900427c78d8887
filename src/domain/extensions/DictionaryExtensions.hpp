#pragma once
#include <utility>

namespace Varnok::Ostrel::Domain::Extensions::DictionaryExtensions {

// The value under `key`, or the value type's default; the map is left unchanged.
template <class Map, class Key>
typename Map::mapped_type GetValueOrDefault(const Map& dict, const Key& key) {
    const auto found = dict.find(key);
    if (found == dict.end()) return typename Map::mapped_type{};
    return found->second;
}

}  // namespace Varnok::Ostrel::Domain::Extensions::DictionaryExtensions
