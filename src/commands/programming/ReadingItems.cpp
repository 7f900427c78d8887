#include "commands/programming/ReadingItems.hpp"

#include <string>

#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"
#include "domain/json/JsonExtensions.hpp"
#include "domain/vocabulary/ParameterIds.hpp"

namespace Varnok::Ostrel::Commands {

namespace Json = Domain::JsonExtensions;

std::vector<std::uint32_t> CurrentReadings(const Json::JsonElement& root) {
    const auto* data = root.is_object() && root.contains("Data") ? &root["Data"] : nullptr;
    if (data == nullptr) throw KeyNotFoundException("The request has no \"Data\".");
    if (!data->is_array()) throw InvalidOperationException("The request's \"Data\" is not an array.");

    std::vector<std::uint32_t> readings;
    for (const auto& item : *data) {
        const auto id = Json::GetString(item, "Id");
        // "Value"."Value", the item's value object's own value.
        std::optional<std::uint32_t> reading;
        if (item.is_object() && item.contains("Value")) reading = Json::GetValueAsUInt32(item["Value"], "Value");
        if (id && reading && *id == Ostrel::ParameterIds::EndpointCurrentReading) readings.push_back(*reading);
    }
    return readings;
}

}  // namespace Varnok::Ostrel::Commands
