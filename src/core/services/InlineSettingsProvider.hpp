#pragma once
// Settings added in code. A key added twice answers its last value but is
// listed (and indexed) once per addition.
#include <concepts>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/services/ISettingsProvider.hpp"

namespace Varnok::Services {

class InlineSettingsProvider final : public ISettingsProvider {
public:
    InlineSettingsProvider() = default;

    // Stores the value's text under the key, replacing an earlier value.
    InlineSettingsProvider& Add(std::string key, std::string value);
    InlineSettingsProvider& Add(std::string key, const char* value);
    InlineSettingsProvider& Add(std::string key, bool value) { return Add(std::move(key), value ? "True" : "False"); }
    template <class V>
    requires(std::integral<V> || std::floating_point<V>) InlineSettingsProvider& Add(std::string key, V value) {
        return Add(std::move(key), fmt::format("{}", value));
    }
    // Under the library services' key form "VNK.<class>.<key>", the class
    // naming itself by a static SettingsName.
    template <class T, class V>
    InlineSettingsProvider& Add(std::string_view key, const V& value) {
        return Add(fmt::format("VNK.{}.{}", T::SettingsName, key), value);
    }

    std::optional<std::string> Get(std::int32_t index) override;
    std::string Get(std::int32_t index, std::string_view defaultValue) override;
    std::optional<std::string> Get(std::string_view key) override;
    std::string Get(std::string_view key, std::string_view defaultValue) override;
    std::vector<Setting> Settings() override;

private:
    std::unordered_map<std::string, std::string> settings_;
    std::vector<std::pair<std::string, std::string>> settingsList_;
};

}  // namespace Varnok::Services
