/*
 * Collects the current readings from a parsed programming screen by walking its "Data" array once
 * and keeping the values of matching items.
 */
#include "commands/programming/ReadingItems.hpp"

#include <string>

#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"
#include "core/text/JsonText.hpp"
#include "domain/json/JsonExtensions.hpp"
#include "domain/vocabulary/ParameterIds.hpp"

namespace Varnok::Ostrel::Commands {

namespace Json = Domain::JsonExtensions;

std::vector<std::uint32_t> CurrentReadings(const Json::JsonElement& root) {
    const auto* data = Varnok::Text::JsonMember(root, "Data");
    if (data == nullptr) throw KeyNotFoundException("The request has no \"Data\".");
    if (!data->is_array()) throw InvalidOperationException("The request's \"Data\" is not an array.");

    std::vector<std::uint32_t> readings;
    for (const auto& item : *data) {
        const auto id = Json::GetString(item, "Id");
        // "Value"."Value", the item's value object's own value.
        std::optional<std::uint32_t> reading;
        // The conversion comes before the id is looked at, so a value that fails to convert ends
        // the call whichever item holds it.
        if (const auto* value = Varnok::Text::JsonMember(item, "Value"))
            reading = Json::GetValueAsUInt32(*value, "Value");
        // Nothing is merged: two matching items with 100 and 250 give both, in that order.
        if (id && reading && *id == Ostrel::ParameterIds::EndpointCurrentReading) readings.push_back(*reading);
    }
    return readings;
}

}  // namespace Varnok::Ostrel::Commands
