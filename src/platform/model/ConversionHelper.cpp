/*
 * Converts pressures, temperatures, volumes and flow rates between numeric unit codes, keeping no
 * state beyond constant factors. Volumes pivot on litres, flow rates on litres per hour and
 * temperatures on Celsius, so a code needs a factor to its base and not one for every pair. The
 * families treat an unknown code differently: pressure, temperature and volume hand the value back
 * unconverted, while a flow rate that needs converting becomes -1.0.
 */
#include "platform/model/ConversionHelper.hpp"

namespace Varnok::Pelagon::Model {

namespace {

constexpr double PsiPerBar = 14.503773773;
constexpr float KelvinOffset = 273.15f;

// Litres per unit of a volume code; none where the value passes through.
std::optional<double> LitersPer(int unit) {
    // These factors stand apart from the flow-rate constants in the class: a US gallon is 3.78541
    // litres here and 3.78541178 there, so changing one leaves the other alone.
    switch (unit) {
        case 1: return 100.0;                // HectoLeters
        case 2: return 1000.0;               // CubicMeters
        case 3: return 28.3168;              // CubicFeet
        case 4: return 3.78541;              // USGallons
        case 5: return 3.78541 * 1000000.0;  // MegaUSGallons
        case 6: return 4.54609;              // ImperialGallons
        case 9: return 1233481.84;           // AcreFeet
        default: return std::nullopt;
    }
}

// Litres per hour in one unit of the flow-rate code; none for a code that is no unit.
std::optional<double> LitersHourPer(uint16_t code) {
    using C = ConversionHelper;
    switch (code) {
        case 0: return C::Seconds_Hour;
        case 1: return C::Minutes_Hour;
        case 2: return 1.0;
        case 3: return C::Liters_CubicMeters * C::Seconds_Hour;
        case 4: return C::Liters_CubicMeters * C::Minutes_Hour;
        case 5: return C::Liters_CubicMeters;
        case 6: return C::Liters_CubicFeet * C::Seconds_Hour;
        case 7: return C::Liters_CubicFeet * C::Minutes_Hour;
        case 8: return C::Liters_CubicFeet;
        case 9: return C::Liters_Gallons * C::Seconds_Hour;
        case 10: return C::Liters_Gallons * C::Minutes_Hour;
        case 11: return C::Liters_Gallons;
        case 12: return 3785411.8 / C::Hours_Day;
        case 13: return C::Liters_ImperialGallons * C::Seconds_Hour;
        case 14: return C::Liters_ImperialGallons * C::Minutes_Hour;
        case 15: return C::Liters_ImperialGallons;
        case 21: return C::Liters_AcreFeet / C::Hours_Day;
        default: return std::nullopt;
    }
}

// The divisor that turns litres per hour into the target unit.
std::optional<double> DivisorOf(uint16_t code) {
    // Each entry must undo its partner in LitersHourPer: code 10 multiplies by 3.78541178 * 60 on
    // the way in and divides by 227.1247068 on the way out. Code 21 has no entry because
    // ConvertFlowRate handles it before asking here.
    switch (code) {
        case 0: return 3600.0;
        case 1: return 60.0;
        case 2: return 1.0;
        case 3: return 3600000.0;
        case 4: return 60000.0;
        case 5: return 1000.0;
        case 6: return 101940.64776;
        case 7: return 1699.010796;
        case 8: return 28.3168466;
        case 9: return 13627.482408;
        case 10: return 227.1247068;
        case 11: return 3.78541178;
        case 12: return 157725.49166666667;
        case 13: return 16365.924;
        case 14: return 272.7654;
        case 15: return 4.54609;
        default: return std::nullopt;
    }
}

// Any code but 1 and 2 is taken as Celsius, so the caller must rule out unknown codes first.
float ToCelsius(float value, int from) {
    if (from == 1) return (value - 32.0f) * 0.5555556f;
    if (from == 2) return value - KelvinOffset;
    return value;
}

float FromCelsius(float value, int to) {
    if (to == 1) return value * 1.8f + 32.0f;
    if (to == 2) return value + KelvinOffset;
    return value;
}

}  // namespace

std::optional<double> ConversionHelper::ConvertPressure(std::optional<double> value, std::optional<int> from,
                                                        std::optional<int> to) {
    if (from == to || !value) return value;
    // An absent code equals neither 0 nor 1, so a unit missing on one side falls through to the
    // last return.
    if (from == 0 && to == 1) return *value * PsiPerBar;
    if (from == 1 && to == 0) return *value / PsiPerBar;
    return value;
}

std::optional<float> ConversionHelper::ConvertTemperature(std::optional<float> value, std::optional<int> from,
                                                          std::optional<int> to) {
    if (from == to || !value || !from || !to) return value;
    const auto known = [](int code) { return code >= 0 && code <= 2; };
    // Past this check 212 Fahrenheit becomes about 100 Celsius and then about 373.15 Kelvin.
    if (!known(*from) || !known(*to)) return value;
    return FromCelsius(ToCelsius(*value, *from), *to);
}

std::optional<float> ConversionHelper::ConvertTemperature(std::optional<double> value, std::optional<int> from,
                                                          std::optional<int> to) {
    if (!value) return std::nullopt;
    // Narrowing comes before the unit check, so even equal units return a value rounded to single
    // precision.
    return ConvertTemperature(std::optional<float>(static_cast<float>(*value)), from, to);
}

double ConversionHelper::ConvertToLiters(int unit, double value) {
    const auto factor = LitersPer(unit);
    return factor ? value * *factor : value;
}

double ConversionHelper::ConvertFromLiters(int unit, double value) {
    const auto factor = LitersPer(unit);
    return factor ? value / *factor : value;
}

std::optional<double> ConversionHelper::ConvertVolume(std::optional<double> value, int from, int to) {
    if (from == to || !value) return value;
    // From code 2 to code 1, a value of 2 becomes 2 * 1000 = 2000 litres and then 2000 / 100 = 20.
    // A code without a factor counts as litres on its side.
    return ConvertFromLiters(to, ConvertToLiters(from, *value));
}

double ConversionHelper::ConvertFlowRateToLitersHour(double value, uint16_t from) {
    const auto factor = LitersHourPer(from);
    return factor ? value * *factor : -1.0;
}

double ConversionHelper::ConvertFlowRate(double value, uint16_t from, uint16_t to) {
    if (from == to) return value;
    // Tested before converting, because the -1.0 marker would otherwise be divided like a real
    // rate: with target code 5 it would come out as -0.001.
    if (!LitersHourPer(from)) return -1.0;
    const double litersHour = ConvertFlowRateToLitersHour(value, from);
    // Litres per hour become acre-feet per hour, then times 24 a daily rate.
    if (to == 21) return litersHour / Liters_AcreFeet * Hours_Day;
    const auto divisor = DivisorOf(to);
    if (!divisor) return -1.0;
    return *divisor == 1.0 ? litersHour : litersHour / *divisor;
}

std::string ConversionHelper::ListToString(const std::vector<std::string>& list) {
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The separator goes in front of every item but the first, so an empty list gives an empty
        // string and a single item stands alone.
        if (i > 0) out += ", ";
        out += list[i];
    }
    return out;
}

}  // namespace Varnok::Pelagon::Model
