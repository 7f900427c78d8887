#pragma once
// The meter information field of an encoder register: meter model and size,
// unit, reading resolution and the encoder's alarm bits, from its hex text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/EnumNames.hpp"
#include "core/devices/ReadStatus.hpp"
#include "endpoint/common/EndpointCodes.hpp"

namespace Varnok::Devices {

class VarnokSensusMField {
public:
    // The endpoints' codes: the same model and unit numbers.
    using UnitOfMeasure = Communication::Teskar::UnitOfMeasure;
    using MeterSizeAndType = Communication::Teskar::MeterSizeAndType;

    VARNOK_CLASS_ENUM(MagMeterUnits, std::int32_t,
        Liters = 0,
        HectoLiters = 1,
        CubicMeters = 2,
        CubicFeet = 3,
        Gallon = 4,
        MegaGallon = 5,
        ImperialGallons = 6,
        Pounds = 7,
        Ounce = 8,
        AcreFeet = 9,
        Barrel = 10);

    // The field carries the endpoint protocol's own nominal-diameter codes.
    using MagMeterSize = Communication::Teskar::MagMeterSize;

    static constexpr std::string_view Kavlo = "KAVLO";
    static constexpr std::string_view Mag = "MAG";
    static constexpr std::string_view Drissel = "Drissel";
    static constexpr std::string_view DrisselLCD = "Drissel LCD";
    static constexpr std::string_view Unknown = "UNKNOWN";
    static constexpr std::string_view XLCD = "XLCD";

    // An empty value fails with an argument error naming "value"; any other
    // problem leaves IsValid false with what was decoded up to it.
    explicit VarnokSensusMField(std::string_view value);
    VarnokSensusMField(std::string_view value, std::int32_t meterTech);
    VarnokSensusMField(std::string_view value, std::optional<std::string_view> meterTech);

    std::optional<MeterSizeAndType> Meter;
    std::optional<MagMeterSize> MagSize;
    MagMeterUnits MagUnits = MagMeterUnits::Liters;
    std::uint8_t MagProductCode = 0;
    std::optional<UnitOfMeasure> Unit;
    std::vector<Model::ReadStatus> Indicators;
    bool IsValid = false;
    bool IsKavlo = false;
    bool IsMag = false;
    bool IsDrissel = false;
    bool IsDrisselLCD = false;
    bool SupportsSensors = false;
    std::string MeterTechnology;
    std::string MeterModel;
    std::optional<double> MeterSize;
    std::string MeterUnits;
    std::optional<double> MeterResolution;

    bool ShouldTruncate9thDigit() const;
    bool ShouldDrisselLCDTruncate9thDigit() const;
    bool ShouldMagTruncate9thDigit() const;

    void AssignNonMagMultiplier(std::int32_t dials);

    // Decimal exponents by model code (rows 0..48) and unit (columns 0..5); -128: no entry.
    static const std::int8_t resolutionMap[49][6];
    static double CalculateMultiplier(std::int32_t meterSize, std::int32_t units, std::int32_t dials);
    static std::string TranslateMeterTech(std::int32_t meterTech);

    static std::optional<double> LookupSize(std::int32_t code);
    static std::optional<double> LookupMagSize(std::optional<MagMeterSize> size);
    static std::string HumanizeType(std::int32_t code);
    static std::string HumanizeMagSize(std::optional<MagMeterSize> size);
    static std::string HumanizeProductCode(std::uint8_t code);

private:
    void Decode(std::string_view value);
};

}  // namespace Varnok::Devices
