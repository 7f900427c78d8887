#pragma once
// Display texts for raw device codes: status bits, units, temperatures,
// battery voltage.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/model/Units.hpp"

namespace Varnok::Pelagon::Model {

class PelagonHelper {
public:
    PelagonHelper() = delete;

    static const std::map<VolumeUnit, std::string>& VolumeEnumUnitNames();
    static const std::map<std::string, VolumeUnit>& VolumeName_UnitEnum();
    static const std::map<uint16_t, std::string> TempuratureUnitIndex_Names;
    static const std::map<uint16_t, std::string> PressureUnitIndex_Names;

    // Millivolts as volts (3605 -> 3.605).
    static double HumanizeBatteryVoltage(uint16_t millivolts);
    static std::string HumanizeTemperatureUnit(int32_t unit);
    // "Unkonwn" (so spelled) for no value and codes without a name.
    static std::string HumanizeUnitOfMeasure(std::optional<VolumeUnit> unit);
    static std::string HumanizeQuorinSensorStatus(uint8_t status);
    static std::string HumanizeStatus(uint32_t status);
    static std::string HumanizeMeterReadingDialCount(uint8_t count);
    static std::string HumanizeRawTemp(uint16_t tenthsCelsius);
    // The screen's display name from the programming model's screen table;
    // none while no table is installed or for an unknown id.
    static std::optional<std::string> HumanizeScreens(uint8_t screenId);
    using ScreenLookup = std::function<std::optional<std::string>(uint8_t)>;
    // Installed once by the programming model when its screen table is loaded.
    static void SetScreenLookup(ScreenLookup lookup);
};

}  // namespace Varnok::Pelagon::Model
