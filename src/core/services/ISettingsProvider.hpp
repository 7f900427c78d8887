#pragma once
// Text settings of the library services, by key ("VNK.LogLevel",
// "VNK.FileLogAppender.RetentionDays") or by position. Each provider says
// what "none" means for it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Varnok::Services {

// One setting as a provider lists it; Source is "Inline", "File" or "Arguments".
struct Setting {
    std::string Key;
    std::optional<std::string> Value;
    std::string Source;

    Setting(std::string key, std::optional<std::string> value, std::string source)
        : Key(std::move(key)), Value(std::move(value)), Source(std::move(source)) {}
    bool operator==(const Setting&) const = default;
};

class ISettingsProvider {
public:
    virtual ~ISettingsProvider() = default;

    // The value at a position; none when there is none.
    virtual std::optional<std::string> Get(std::int32_t index) = 0;
    // The value at a position, or defaultValue when there is none.
    virtual std::string Get(std::int32_t index, std::string_view defaultValue) = 0;
    // The value of a key; none when the setting is absent.
    virtual std::optional<std::string> Get(std::string_view key) = 0;
    // The value of a key, or defaultValue when the setting is absent.
    virtual std::string Get(std::string_view key, std::string_view defaultValue) = 0;

    // Every setting with its source, in the provider's order. A provider
    // that cannot list its settings lists none.
    virtual std::vector<Setting> Settings() { return {}; }
};

}  // namespace Varnok::Services
