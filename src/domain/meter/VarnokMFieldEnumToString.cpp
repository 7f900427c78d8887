/*
 * Holds display texts in constant tables keyed by raw code or read status, with one lookup that
 * supplies a fallback text. The tables are filled during static initialization, so initializers in
 * other source files must not rely on them.
 */
#include "domain/meter/VarnokMFieldEnumToString.hpp"

namespace Varnok::Model {

using Devices::Model::ReadStatus;

// Code 6 has no text.
const std::map<std::uint32_t, std::string> VarnokMFieldEnumToString::MeterStatusVolumeUnit{
    {0, "Cubic Meters"}, {1, "Cubic Feet"}, {2, "Gallons"}, {3, "Imperial Gallons"},
    {4, "Liters"},       {5, "Acre Feet"},  {7, "Custom"}};

// The codes do not rise with the size: 42 is 4 inches, 43 is 5/8 inch, and 6 and 8 inches come
// last.
const std::map<std::uint32_t, std::string> VarnokMFieldEnumToString::MeterStatusSizeType{
    {41, "3\""},   {42, "4\""}, {43, "5/8\""}, {44, "3/4\""}, {45, "1\""},
    {46, "1.5\""}, {47, "2\""}, {48, "6\""},   {49, "8\""}};

const std::map<std::uint8_t, std::string> VarnokMFieldEnumToString::MeterTechnologyMap{
    {0, "Pulse"},
    {1, "Encoder"},
    {2, "Gas"},
    {3, "Kavlo Drissel - LCD or Ultrasonic"},
    {4, "Permalog"},
    {5, "Gas Remote"},
    {6, "Mag Meter"},
    {7, "Reed"},
    {8, "Drissel"},
    {9, "Remote Shut - Off Valve"},
    {255, "Unknown / Invalid"}};

const std::map<ReadStatus, std::string> VarnokMFieldEnumToString::Indicators{
    {ReadStatus::EncoderEmptyPipe, "Empty Pipe"},
    {ReadStatus::EncoderTemperature, "Temperature"},
    {ReadStatus::EncoderEndOfLife, "End of Life"},
    {ReadStatus::EncoderNoUsage, "No Usage"},
    {ReadStatus::EncoderReverseFlow, "Reverse Flow"},
    {ReadStatus::EncoderLeak, "Leak"},
    {ReadStatus::EncoderProgrammed, "Program"},
    {ReadStatus::EncoderSensorError, "Sensor Error"},
    {ReadStatus::EncoderExceedingMaxFlow, "Exceeding Max Flow"}};

// 255 has an entry of its own, so it gives "Unknown / Invalid", while a code without one, such as
// 10, gives "Unknown".
std::string VarnokMFieldEnumToString::HumanizeMeterTechnology(std::uint8_t tech) {
    const auto it = MeterTechnologyMap.find(tech);
    return it == MeterTechnologyMap.end() ? "Unknown" : it->second;
}

}  // namespace Varnok::Model
