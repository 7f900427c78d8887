#pragma once
// The programming screen's dependent items: given the screen's items as the
// front end holds them, the values another item must take. They touch no
// device, setting or port: only the model's tables and formulas.
#include <optional>
#include <string>

namespace Varnok::Ostrel::Modules {

class ProgrammingProperties {
public:
    ProgrammingProperties() = delete;

    // Each takes the argument text (a JSON object) and answers
    // {"Data":[{"Property":"Value","Values":{...}}]}. A missing, invalid or
    // contradictory member raises its RNWC error; text that is no object, or a
    // member of the wrong kind, a plain error.
    static std::string BillingUnitsValues(const std::optional<std::string>& args);
    static std::string Meter420Properties(const std::optional<std::string>& args);
    static std::string MeterPulsesProperties(const std::optional<std::string>& args);
    static std::string MeterPulseWidthProperties(const std::optional<std::string>& args);
    static std::string MeterPulseWidthMax(const std::optional<std::string>& args);
};

}  // namespace Varnok::Ostrel::Modules
