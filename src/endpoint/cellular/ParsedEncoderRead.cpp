/*
 * Splits an encoder message at its semicolons and fills the record's public fields from the tagged
 * parts. The constructor looks each tag up in a table of actions, and the action for M goes on to
 * ApplyMeter, which unpacks meter type, units and flag bits. Parts are applied in message order,
 * so a repeated reading, serial number or meter field overwrites the earlier one.
 */
#include "endpoint/cellular/ParsedEncoderRead.hpp"

#include <charconv>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "core/Exceptions.hpp"

namespace Varnok::Communication::Teskar::Cellular {

namespace {

// The whole text must be a number that fits T: empty text, "12a" in base 10, and "100" in base 16
// for a uint8_t all throw.
template <class T>
T ParseNumber(std::string_view text, int base) {
    T value{};
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || ec != std::errc() || ptr != end) throw FormatException();
    return value;
}

// Throws when the range runs past the end, where string_view's own substr would quietly return
// fewer characters.
std::string_view Substring(std::string_view text, std::size_t start, std::size_t length) {
    if (start + length > text.size())
        throw ArgumentOutOfRangeException("length", "Index and length must refer to a location within the string.");
    return text.substr(start, length);
}

}  // namespace

ParsedEncoderRead::ParsedEncoderRead(std::string message) : message_(std::move(message)) {
    // Local, so a copy of the record holds no actions bound to the original.
    std::map<std::string, std::function<void(std::string_view)>, std::less<>> fieldActions;
    fieldActions.emplace("V", [](std::string_view) {});
    fieldActions.emplace("RB", [this](std::string_view v) { Reading = ParseNumber<std::uint32_t>(v, 10); });
    fieldActions.emplace("IB", [this](std::string_view v) { SerialNumber = std::string(v); });
    fieldActions.emplace("GC", [this](std::string_view) { XLCD = true; });
    fieldActions.emplace("M", [this](std::string_view v) { ApplyMeter(v); });

    // Views the member, since the parameter has been moved from.
    std::string_view rest = message_;
    while (true) {
        const auto cut = rest.find(';');
        const std::string_view part = rest.substr(0, cut);
        // Drops empty parts, such as the one after a closing semicolon, and a bare "RB", which
        // would otherwise fail as an empty number.
        if (part.size() >= 3) {
            // The one-letter tag is tried first, so "M1C0290" becomes tag M with the value
            // "1C0290".
            if (const auto one = fieldActions.find(part.substr(0, 1)); one != fieldActions.end()) {
                one->second(part.substr(1));
            } else if (const auto two = fieldActions.find(part.substr(0, 2)); two != fieldActions.end()) {
                two->second(part.substr(2));
            }
        }
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
}

// The outer pairs are hexadecimal and the middle one decimal. "1C0290" gives meter 28, which sets
// Kavlo, units 2 for cubic feet, and flags 0x90, which set Tamper and ReverseFlow.
void ParsedEncoderRead::ApplyMeter(std::string_view value) {
    const auto meter = ParseNumber<std::uint8_t>(Substring(value, 0, 2), 16);
    const auto units = ParseNumber<std::uint8_t>(Substring(value, 2, 2), 10);
    const auto flags = ParseNumber<std::uint8_t>(Substring(value, 4, 2), 16);
    Meter = static_cast<MeterSizeAndType>(meter);
    Kavlo = meter >= 28 && meter <= 30;
    Units = FormatUnits(units);
    Tamper = (flags & 0x80) != 0;
    EndOfLife = (flags & 0x40) != 0;
    Leak = (flags & 0x20) != 0;
    ReverseFlow = (flags & 0x10) != 0;
    NoUsage = (flags & 0x08) != 0;
    if (XLCD && Kavlo) {
        LowTemperature = (flags & 0x02) != 0;
        EmptyPipe = (flags & 0x01) != 0;
    } else {
        // Cleared so that a second M field leaves no values from an earlier one.
        LowTemperature.reset();
        EmptyPipe.reset();
    }
}

// Codes outside this list give NotSet instead of an error.
UnitOfMeasure ParsedEncoderRead::FormatUnits(std::uint8_t units) {
    switch (units) {
        case 0: return UnitOfMeasure::CubicMeters;
        case 2: return UnitOfMeasure::CubicFeet;
        case 4: return UnitOfMeasure::Gallon;
        case 6: return UnitOfMeasure::ImperialGallons;
        case 8: return UnitOfMeasure::Liters;
        case 10: return UnitOfMeasure::AcreFeet;
        default: return UnitOfMeasure::NotSet;
    }
}

}  // namespace Varnok::Communication::Teskar::Cellular
