#pragma once
// Conversions between the unit codes the newer platform's measurements carry.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/model/Units.hpp"

namespace Varnok::Pelagon::Model {

class ConversionHelper {
public:
    ConversionHelper() = delete;

    static constexpr double Liters_CubicMeters = 1000;
    static constexpr double Liters_CubicFeet = 28.3168466;
    static constexpr double Liters_Gallons = 3.78541178;
    static constexpr double Liters_ImperialGallons = 4.54609;
    static constexpr double Liters_AcreFeet = 1233481.85532;
    static constexpr double Minutes_Hour = 60;
    static constexpr double Seconds_Minute = 60;
    static constexpr double Seconds_Hour = 3600;
    static constexpr double Milliseconds_Second = 1000;
    static constexpr double Hours_Day = 24;

    // Bar 0, psi 1; any other pair passes the value through.
    static std::optional<double> ConvertPressure(std::optional<double> value, std::optional<int> from,
                                                 std::optional<int> to);
    // Celsius 0, Fahrenheit 1, Kelvin 2, in single precision.
    static std::optional<float> ConvertTemperature(std::optional<float> value, std::optional<int> from,
                                                   std::optional<int> to);
    static std::optional<float> ConvertTemperature(std::optional<double> value, std::optional<int> from,
                                                   std::optional<int> to);
    static std::optional<float> ConvertTemperature(float value, std::optional<int> from, std::optional<int> to) {
        return ConvertTemperature(std::optional<float>(value), from, to);
    }
    static std::optional<float> ConvertTemperature(double value, std::optional<int> from, std::optional<int> to) {
        return ConvertTemperature(std::optional<double>(value), from, to);
    }
    static std::optional<double> ConvertVolume(std::optional<double> value, int from, int to);
    // A volume code without a factor passes the value through.
    static double ConvertToLiters(int unit, double value);
    static double ConvertFromLiters(int unit, double value);
    // -1.0 for a code that is no flow-rate unit.
    static double ConvertFlowRateToLitersHour(double value, uint16_t from);
    static double ConvertFlowRateToLitersHour(double value, FlowRateUnits from) {
        return ConvertFlowRateToLitersHour(value, static_cast<uint16_t>(from));
    }
    // -1.0 when either code is no flow-rate unit.
    static double ConvertFlowRate(double value, uint16_t from, uint16_t to);
    static double ConvertFlowRate(double value, FlowRateUnits from, FlowRateUnits to) {
        return ConvertFlowRate(value, static_cast<uint16_t>(from), static_cast<uint16_t>(to));
    }
    static std::string ListToString(const std::vector<std::string>& list);
};

}  // namespace Varnok::Pelagon::Model
