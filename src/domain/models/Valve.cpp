/*
 * Turns raw valve numbers into text, with no state kept between calls. Position, stroke count and
 * mode each select one text by value, while the status functions collect a text for each set bit
 * they know and hand the list to Delimited. Bits without a table entry add nothing.
 */
#include "domain/models/Valve.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "core/text/StringExtensions.hpp"

namespace Varnok::Ostrel::Models {

namespace {

std::string Delimited(const std::vector<std::string>& texts) { return StringExtensions::DelimitStrings(texts, ","); }

}  // namespace

const std::map<uint16_t, std::string> Valve::ValveHostStatusStrings = {
    {0x0100, "Post Open Flow"},       {0x0200, "Maintenance Delay"},
    {0x0400, "Movement Delay"},       {0x0800, "Post Open Processing Error"},
    {0x1000, "Valve Tamper"},         {0x2000, "Locally Actuated"},
    {0x4000, "Maintenance Movement"},
};

std::string Valve::HumanizePosition(int32_t position) {
    // The three ranges cover 0 to 100 without gaps, so only values such as -1 or 101 reach the
    // error text.
    if (position >= 95 && position <= 100) return "Open";
    if (position >= 0 && position <= 5) return "Restricted";
    if (position >= 6 && position <= 94) return "Partial";
    return "Error Unknown";
}

std::string Valve::HumanizeBatteryStatus(int32_t strokeCount) {
    // The higher limit must be tested first, or 470 would already return "LOW".
    if (strokeCount >= 468) return "REPLACE";
    if (strokeCount >= 456) return "LOW";
    return "GOOD";
}

std::string Valve::HumanizeOperatingMode(uint16_t operatingMode) {
    return operatingMode == 0 || operatingMode == 0x0B ? "Test" : "Active";
}

std::string Valve::HumanizeStatus(int32_t valveStatus) {
    static constexpr auto table = VarnokEnumDescriptions(EnumTag<Statuses>{});
    std::vector<std::string> texts;
    for (const auto& entry : table) {
        // The None entry has value 0, so it fails this test for every status and its text is never
        // listed.
        if ((static_cast<uint32_t>(valveStatus) & static_cast<uint32_t>(entry.Value)) == 0) continue;
        // Two bits share one text: 0x0012 sets both 0x0002 and 0x0010 but yields a single
        // "Movement Error".
        if (std::find(texts.begin(), texts.end(), entry.Text) == texts.end()) texts.emplace_back(entry.Text);
    }
    return Delimited(texts);
}

std::string Valve::HumanizeStatusOld(int32_t valveStatus) {
    std::vector<std::string> texts;
    // One condition for both movement bits keeps the text from appearing twice.
    if ((valveStatus & 0x0002) != 0 || (valveStatus & 0x0010) != 0) texts.emplace_back("Movement Error");
    if ((valveStatus & 0x0004) != 0) texts.emplace_back("Magnetic Tamper");
    if ((valveStatus & 0x0040) != 0) texts.emplace_back("Locally Actuated");
    return Delimited(texts);
}

std::string Valve::HumanizeHostStatus(uint16_t hostStatus) {
    // Array order sets text order: 0x14 gives "Movement Delay,Valve Tamper".
    static constexpr std::pair<uint16_t, const char*> bits[] = {
        {0x01, "Post Open Flow"}, {0x04, "Movement Delay"},   {0x08, "Post Open Processing Error"},
        {0x10, "Valve Tamper"},   {0x20, "Locally Actuated"},
    };
    std::vector<std::string> texts;
    for (const auto& [bit, text] : bits)
        if ((hostStatus & bit) != 0) texts.emplace_back(text);
    return Delimited(texts);
}

std::string ValveStatus::ToString() const {
    // fmt prints the uint8_t position as a number, not as a character.
    return fmt::format("currentPosition = {}, strokeCount={}, customStatus = {}, valveStatus={}", currentPosition,
                       strokeCount, customStatus, valveStatus);
}

}  // namespace Varnok::Ostrel::Models
