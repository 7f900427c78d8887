/*
 * Converts a JavaScript argument array into the values a method's wrapper reads, and makes the
 * initializers that connect a module's event property to the host's context. The declared type
 * picks the conversion, whatever type the JSON value has, and each result sits at its parameter's
 * position.
 */
#include "app/host/ModuleBuilder.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace Varnok::Ostrel::Host {

namespace {

std::optional<std::string> AsText(const nlohmann::ordered_json& value) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

std::int32_t AsInteger(const nlohmann::ordered_json& value) {
    double number = 0;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        // Locale-independent, as every number the host reads.
        const auto text = value.get<std::string>();
        // Parsing stops at the first character that fits no number: "12px" gives 12, but " 12" and
        // "+12" give 0, as from_chars skips neither.
        const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
        if (result.ec != std::errc()) return 0;
    } else if (value.is_boolean()) {
        return value.get<bool>() ? 1 : 0;
    }
    // A text such as "inf" or "nan" parses without error, and casting such a value would be
    // undefined.
    if (!std::isfinite(number)) return 0;
    if (number >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (number <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    // Drops the fraction: 2.9 gives 2, -2.9 gives -2.
    return static_cast<std::int32_t>(number);
}

}  // namespace

Arguments UnpackArguments(const nlohmann::ordered_json& args, const std::vector<ArgumentSpec>& declared) {
    Arguments values(declared.size());
    if (!args.is_array()) return values;
    for (std::size_t i = 0; i < declared.size() && i < args.size(); ++i) {
        if (declared[i].Type == ArgumentType::Text) {
            values[i].Text = AsText(args[i]);
        } else {
            values[i].Integer = AsInteger(args[i]);
        }
    }
    return values;
}

Initializer EventInitializer(std::string eventName, EventRaiser& raiser) {
    // Holds `raiser` by reference until the initializer runs; the function stored there then needs
    // `context` alive whenever it is called.
    return [eventName = std::move(eventName), &raiser](IReactContext& context) {
        raiser = [&context, eventName](const std::string& json) {
            context.EmitEvent("RCTDeviceEventEmitter", eventName, json);
        };
    };
}

}  // namespace Varnok::Ostrel::Host
