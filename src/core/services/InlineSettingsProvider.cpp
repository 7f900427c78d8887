/*
 * Fills two containers on each addition: a map that answers by key and a list that answers by
 * position and gives the listing. The Get forms with a default go through the optional forms, so a
 * stored empty text is returned as it is and the default stands in for absence alone.
 */
#include "core/services/InlineSettingsProvider.hpp"

#include "core/Exceptions.hpp"

namespace Varnok::Services {

InlineSettingsProvider& InlineSettingsProvider::Add(std::string key, std::string value) {
    // Must come before the list takes the strings, as the next line moves both away. Adding "a" as
    // "1", then "2", makes Get("a") answer "2" and Get(0) "1".
    settings_[key] = value;
    settingsList_.emplace_back(std::move(key), std::move(value));
    return *this;
}

InlineSettingsProvider& InlineSettingsProvider::Add(std::string key, const char* value) {
    // Building a std::string from a null pointer is undefined, hence the check first.
    if (value == nullptr) throw ArgumentNullException("value");
    return Add(std::move(key), std::string(value));
}

std::optional<std::string> InlineSettingsProvider::Get(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= settingsList_.size()) return std::nullopt;
    return settingsList_[static_cast<std::size_t>(index)].second;
}

std::string InlineSettingsProvider::Get(std::int32_t index, std::string_view defaultValue) {
    return Get(index).value_or(std::string(defaultValue));
}

std::optional<std::string> InlineSettingsProvider::Get(std::string_view key) {
    const auto it = settings_.find(std::string(key));
    if (it == settings_.end()) return std::nullopt;
    return it->second;
}

std::string InlineSettingsProvider::Get(std::string_view key, std::string_view defaultValue) {
    return Get(key).value_or(std::string(defaultValue));
}

std::vector<Setting> InlineSettingsProvider::Settings() {
    std::vector<Setting> result;
    for (const auto& [key, value] : settingsList_) result.emplace_back(key, value, "Inline");
    return result;
}

}  // namespace Varnok::Services
