#pragma once
// Lenient typed readers over one item of the programming screen's JSON: a
// member that is missing, of another kind or unreadable gives an empty part
// instead of an error; numeric text is read as the number it spells.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace Varnok::Ostrel::Domain::Programmers {

class JsonParser {
public:
    using JsonElement = nlohmann::ordered_json;
    using Unit = std::optional<std::uint16_t>;

    JsonParser() = delete;

    // The element's "Value" and its "Unit"."UnitCode".
    static std::pair<std::optional<std::int32_t>, Unit> ParseIntValue(const JsonElement& element);
    static std::pair<std::optional<std::uint32_t>, Unit> ParseUIntValue(const JsonElement& element);
    static std::pair<std::optional<float>, Unit> ParseFloatValue(const JsonElement& element);
    // The same of the named member; two empty parts without it.
    static std::pair<std::optional<std::int32_t>, Unit> ParseIntValue(const JsonElement& element,
                                                                      std::string_view name);
    static std::pair<std::optional<std::uint32_t>, Unit> ParseUIntValue(const JsonElement& element,
                                                                        std::string_view name);
    static std::pair<std::optional<float>, Unit> ParseFloatValue(const JsonElement& element, std::string_view name);

    // "Name" and "Enabled".
    static std::pair<std::optional<std::string>, std::optional<bool>> ParseAlarm(const JsonElement& element);
    // "Name" and "Id".
    static std::pair<std::optional<std::string>, std::optional<std::string>> ParseParameter(const JsonElement& element);
};

}  // namespace Varnok::Ostrel::Domain::Programmers
