/*
 * Builds two lookup maps from Names, each once on first call, and returns the same map afterwards.
 */
#include "domain/vocabulary/AlarmNames.hpp"

namespace Varnok::Ostrel::Programming {

const std::map<std::uint8_t, std::string>& AlarmNames::AlarmValueNames() {
    static const auto table = [] {
        std::map<std::uint8_t, std::string> map;
        // The array position becomes the key, so Names[4] gives 4 to "Reverse Flow".
        for (std::size_t key = 0; key < Names.size(); ++key) map.emplace(static_cast<std::uint8_t>(key), Names[key]);
        return map;
    }();
    return table;
}

const std::map<std::string, std::uint8_t>& AlarmNames::AlarmNamesValue() {
    static const auto table = [] {
        std::map<std::string, std::uint8_t> map;
        // emplace would drop a repeated name, so names must stay distinct.
        for (const auto& [key, name] : AlarmValueNames()) map.emplace(name, key);
        return map;
    }();
    return table;
}

}  // namespace Varnok::Ostrel::Programming
