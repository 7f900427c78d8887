#pragma once
// Text settings of the library services, by key ("VNK.LogLevel",
// "VNK.FileLogAppender.RetentionDays") or by position. Each provider says
// what "none" means for it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Varnok::Services {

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
};

}  // namespace Varnok::Services
