/*
 * Decodes a meter's information field, a hex string, into model, size, units and status
 * indicators. The meter technology chooses the layout: mag meters use a right-aligned four-byte
 * number, the others fixed leading bytes. Without a technology, or with XLCD, the size code
 * decides the family. Mag resolution comes from the field itself; for other meters
 * AssignNonMagMultiplier computes it afterwards from the decoded size, unit and the caller's dial
 * count.
 */
#include "domain/meter/VarnokSensusMField.hpp"

#include <array>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"
#include "core/text/StringExtensions.hpp"

namespace Varnok::Devices {

using Model::ReadStatus;

namespace {

// Marks a cell without an exponent. Zero and small negative numbers are real exponents, so the
// mark lies far outside their range.
constexpr std::int8_t None = -128;

// One row of exponents per group of model codes.
constexpr std::array<std::int8_t, 6> Small{-1, 0, 1, 1, 2, -3};
constexpr std::array<std::int8_t, 6> Medium{0, 1, 2, 2, 3, -2};
// Differs from Medium only for unit code 5, with -1 instead of -2.
constexpr std::array<std::int8_t, 6> MediumAcre{0, 1, 2, 2, 3, -1};
constexpr std::array<std::int8_t, 6> Large{1, 2, 3, 3, 4, -1};
constexpr std::array<std::int8_t, 6> Turbine{1, 3, 4, 4, 4, 0};
constexpr std::array<std::int8_t, 6> Compound{-1, 0, 1, 1, 2, -1};
constexpr std::array<std::int8_t, 6> Empty{None, None, None, None, None, None};

// Of the codes 0 to 48 only 33 reaches the last return, but so would any code outside that range;
// callers must check the range first.
constexpr std::array<std::int8_t, 6> RowOf(int code) {
    if (code == 0) return Empty;
    if ((code >= 1 && code <= 7) || (code >= 26 && code <= 29) || code == 35 || code == 37 || code == 39 ||
        code == 40 || (code >= 43 && code <= 46))
        return Small;
    if ((code >= 8 && code <= 12) || (code >= 20 && code <= 22) || (code >= 30 && code <= 32) || code == 34 ||
        code == 41 || code == 47 || code == 48)
        return Medium;
    if (code == 13 || code == 36 || code == 42) return MediumAcre;
    if ((code >= 14 && code <= 16) || (code >= 23 && code <= 25) || code == 38) return Large;
    if (code >= 17 && code <= 19) return Turbine;
    return Compound;  // 33
}

// Inches by model code 0..49; 0: no size.
constexpr std::array<double, 50> Sizes{0,  0,  0,  0, 0.75, 1, 1,        1, 1.5, 2,     1.5,   2,    3,   4,   6, 8, 10,
                                       12, 16, 20, 2, 3,    4, 6,        8, 10,  0.75,  0.625, 0.75, 1,   1.5, 2, 2, 2,
                                       3,  3,  4,  4, 6,    6, 0.590551, 3, 4,   0.625, 0.75,  1,    1.5, 2,   6, 8};

// Indexed by size code less one, as code 0 has no size: code 5 is entry 4, 0.75 inch. MagSizeTexts
// must keep the same order and length.
constexpr std::array<double, 34> MagSizes{0.25, 0.3125, 0.375, 0.5, 0.75, 1,  1.25, 1.5, 2,  2.5, 3,  4,
                                          5,    6,      8,     10,  12,   14, 16,   18,  20, 22,  24, 28,
                                          30,   32,     36,    40,  42,   48, 54,   64,  72, 80};

constexpr std::array<std::string_view, 34> MagSizeTexts{
    "1/4", "5/16", "3/8", "1/2", "3/4", "1",  "1 1/4", "1 1/2", "2",  "2 1/2", "3",  "4",
    "5",   "6",    "8",   "10",  "12",  "14", "16",    "18",    "20", "22",    "24", "28",
    "30",  "32",   "36",  "40",  "42",  "48", "54",    "64",    "72", "80"};

constexpr std::array<std::string_view, 4> ProductNames{"MagFlow M1000", "MagFlow M2000", "MagFlow M5000",
                                                       "MagFlow M7000"};

// `text` has an even digit count.
std::vector<std::uint8_t> HexBytes(std::string_view text) {
    auto bytes = StringExtensions::FromHexPairs(text);
    if (!bytes) throw FormatException("Could not find any recognizable digits.");
    return std::move(*bytes);
}

bool Bit(std::uint8_t value, int bit) { return (value >> bit & 1) != 0; }

}  // namespace

// Exponents by size code, then unit code. Code 49 has a size but no row here, so
// CalculateMultiplier stops at 48.
const std::int8_t VarnokSensusMField::resolutionMap[49][6] = {
#define ROW(n) \
    { RowOf(n)[0], RowOf(n)[1], RowOf(n)[2], RowOf(n)[3], RowOf(n)[4], RowOf(n)[5] }
    ROW(0),  ROW(1),  ROW(2),  ROW(3),  ROW(4),  ROW(5),  ROW(6),  ROW(7),  ROW(8),  ROW(9),  ROW(10), ROW(11), ROW(12),
    ROW(13), ROW(14), ROW(15), ROW(16), ROW(17), ROW(18), ROW(19), ROW(20), ROW(21), ROW(22), ROW(23), ROW(24), ROW(25),
    ROW(26), ROW(27), ROW(28), ROW(29), ROW(30), ROW(31), ROW(32), ROW(33), ROW(34), ROW(35), ROW(36), ROW(37), ROW(38),
    ROW(39), ROW(40), ROW(41), ROW(42), ROW(43), ROW(44), ROW(45), ROW(46), ROW(47), ROW(48),
#undef ROW
};

VarnokSensusMField::VarnokSensusMField(std::string_view value) : VarnokSensusMField(value, std::nullopt) {}

// The view refers to a temporary string that lives until the delegated constructor returns; that
// constructor copies the name it keeps.
VarnokSensusMField::VarnokSensusMField(std::string_view value, std::int32_t meterTech)
    : VarnokSensusMField(value, std::optional<std::string_view>(TranslateMeterTech(meterTech))) {}

VarnokSensusMField::VarnokSensusMField(std::string_view value, std::optional<std::string_view> meterTech) {
    if (value.empty()) throw ArgumentException("Value must not be null or empty string", "value");
    if (meterTech) {
        MeterTechnology = std::string(*meterTech);
        IsKavlo = *meterTech == Kavlo;
        IsMag = *meterTech == Mag;
        IsDrissel = *meterTech == Drissel;
        IsDrisselLCD = *meterTech == DrisselLCD;
        // Nothing is decoded for an unknown technology; only its name and the family flags are
        // set.
        if (Text::Ascii::EqualsIgnoreCase(*meterTech, Unknown)) return;
    }
    const bool derive = !meterTech || *meterTech == XLCD;
    try {
        std::string text(value);
        // Pads on the left so that the digits pair up from the right: "12345" becomes "012345".
        if (text.size() % 2 != 0) text.insert(text.begin(), '0');
        // Each "?!" is read as a zero byte's digits. The replacement has the same length, so the
        // digit count stays even.
        for (std::size_t at = text.find("?!"); at != std::string::npos; at = text.find("?!", at + 2))
            text.replace(at, 2, "00");
        auto bytes = HexBytes(text);
        if (bytes.size() < 3) return;
        if (IsMag) {
            if (bytes.size() > 4) return;
            // Three bytes get a leading zero byte, so one set of offsets serves both lengths.
            // 031205 becomes 00 03 12 05: size code 5 (3/4 inch), product code 1 (MagFlow M2000),
            // unit code 2 and a resolution of 10^(5-3) = 100.
            bytes.insert(bytes.begin(), 4 - bytes.size(), 0);
            MagSize = static_cast<MagMeterSize>(bytes[3] & 0x3F);
            MagProductCode = static_cast<std::uint8_t>(bytes[2] >> 4);
            MagUnits = static_cast<MagMeterUnits>(bytes[2] & 0x0F);
            MeterResolution = std::pow(10.0, 5 - (bytes[1] & 0x0F));
        } else {
            // Six bits of size code, then three bits of unit code above the lowest bit of the
            // second byte. 2B 06 21 gives size 43 (5/8 inch), unit 3 and, for a Kavlo meter, the
            // indicators for empty pipe and leak.
            const int m = bytes[0] & 0x3F;
            Meter = static_cast<MeterSizeAndType>(m);
            Unit = static_cast<UnitOfMeasure>(bytes[1] >> 1 & 0x07);
            if (derive) {
                // Size codes 26 to 31 and 40 to 49 are Kavlo, everything else Drissel LCD. Code 40
                // is Kavlo without sensor support. The derived name replaces XLCD in
                // MeterTechnology.
                IsKavlo = (m >= 26 && m <= 31) || (m >= 40 && m <= 49);
                SupportsSensors = m >= 41 && m <= 49;
                IsDrisselLCD = !IsKavlo;
                MeterTechnology = std::string(IsKavlo ? Kavlo : DrisselLCD);
            }
        }
        const std::uint8_t s = bytes[2];
        auto flag = [this](bool set, ReadStatus status) {
            if (set) Indicators.push_back(status);
        };
        if (IsKavlo) {
            flag(Bit(s, 0), ReadStatus::EncoderEmptyPipe);
            flag(Bit(s, 1), ReadStatus::EncoderTemperature);
            flag(Bit(s, 2), ReadStatus::EncoderEndOfLife);
            flag(Bit(s, 3), ReadStatus::EncoderNoUsage);
            flag(Bit(s, 4), ReadStatus::EncoderReverseFlow);
            flag(Bit(s, 5), ReadStatus::EncoderLeak);
            flag(Bit(s, 7), ReadStatus::EncoderSensorError);
            // The ninth indicator sits in the top bit of the second byte, which the unit code does
            // not use.
            flag(Bit(bytes[1], 7), ReadStatus::EncoderExceedingMaxFlow);
            MeterModel = "Kavlo " + HumanizeType(static_cast<int>(*Meter));
        } else if (IsMag) {
            // Folds scaled units into their base unit before the unit text is made: a resolution
            // of 0.1 hectoliters becomes 10 liters.
            if (MagUnits == MagMeterUnits::HectoLiters) {
                MagUnits = MagMeterUnits::Liters;
                *MeterResolution *= 100;
            } else if (MagUnits == MagMeterUnits::MegaGallon) {
                MagUnits = MagMeterUnits::Gallon;
                *MeterResolution *= 1000000;
            }
            MeterModel = HumanizeProductCode(MagProductCode) + " " + HumanizeMagSize(MagSize);
            MeterSize = LookupMagSize(MagSize);
            MeterUnits = ToString(MagUnits);
        } else if (IsDrissel) {
            MeterModel = "Drissel " + HumanizeType(static_cast<int>(*Meter));
        } else if (IsDrisselLCD) {
            // Bits 1 to 5 mean the same as for Kavlo, but 0, 6 and 7 do not, so the family must be
            // settled before the status byte is read.
            flag(Bit(s, 0), ReadStatus::EncoderRemoval);
            flag(Bit(s, 1), ReadStatus::EncoderTemperature);
            flag(Bit(s, 2), ReadStatus::EncoderEndOfLife);
            flag(Bit(s, 3), ReadStatus::EncoderNoUsage);
            flag(Bit(s, 4), ReadStatus::EncoderReverseFlow);
            flag(Bit(s, 5), ReadStatus::EncoderLeak);
            flag(Bit(s, 6), ReadStatus::EncoderProgrammed);
            flag(Bit(s, 7), ReadStatus::EncoderMagneticTamper);
            MeterModel = "Drissel LCD " + HumanizeType(static_cast<int>(*Meter));
        }
        // Also reached for a technology name that matches no family: such a field gets size and
        // units, but no model text.
        if (!IsMag) {
            MeterSize = LookupSize(static_cast<int>(*Meter));
            MeterUnits = Unit ? ToString(*Unit) : std::string();
        }
        IsValid = true;
    } catch (const std::exception&) {
        // Bad digits end here instead of reaching the caller. Members set before the exception
        // keep their values, so IsValid has to be checked first.
        IsValid = false;
    }
}

bool VarnokSensusMField::ShouldDrisselLCDTruncate9thDigit() const {
    if (!Meter) return false;
    const int m = static_cast<int>(*Meter);
    return m == 1 || (m >= 3 && m <= 13) || m == 33 || m == 35 || m == 37 || m == 39;
}

// Codes up to 13, which is 5 inches; 6 inches is code 14.
bool VarnokSensusMField::ShouldMagTruncate9thDigit() const { return MagSize && static_cast<int>(*MagSize) < 14; }

bool VarnokSensusMField::ShouldTruncate9thDigit() const {
    return IsKavlo || (IsDrisselLCD && ShouldDrisselLCDTruncate9thDigit()) || (IsMag && ShouldMagTruncate9thDigit());
}

// Changes nothing unless both size and unit were decoded, so a mag meter keeps the resolution from
// its field.
void VarnokSensusMField::AssignNonMagMultiplier(std::int32_t dials) {
    if (Meter && Unit) MeterResolution = CalculateMultiplier(static_cast<int>(*Meter), static_cast<int>(*Unit), dials);
}

double VarnokSensusMField::CalculateMultiplier(std::int32_t meterSize, std::int32_t units, std::int32_t dials) {
    // Negative codes have no row either: they come from callers, not from the field's bits.
    if (meterSize >= 49 || units > 5 || meterSize < 0 || units < 0) return 1;
    const int entry = resolutionMap[meterSize][units];
    if (entry == None) return 1;
    // Six dials leave the table's exponent as it is, and each dial fewer multiplies by ten: size
    // 43 with unit 3 has exponent 1, giving 10 for six dials and 1000 for four.
    return std::pow(10.0, static_cast<double>(entry) - dials + 6);
}

// 3 and 9 give XLCD, which leaves the choice between Kavlo and Drissel LCD to the size code.
std::string VarnokSensusMField::TranslateMeterTech(std::int32_t meterTech) {
    switch (meterTech) {
        case 3:
        case 9: return std::string(XLCD);
        case 6: return std::string(Mag);
        case 8: return std::string(Drissel);
        default: return std::string(Unknown);
    }
}

std::optional<double> VarnokSensusMField::LookupSize(std::int32_t code) {
    // The range is tested before the table is read, as a six-bit code can reach 63. Codes 1 to 3
    // are in the table but have no size.
    if (code < 0 || code >= static_cast<std::int32_t>(Sizes.size()) || Sizes[code] == 0) return std::nullopt;
    return Sizes[code];
}

std::optional<double> VarnokSensusMField::LookupMagSize(std::optional<MagMeterSize> size) {
    // A missing size is treated as code 0, which has no entry.
    const int code = size ? static_cast<int>(*size) : 0;
    if (code < 1 || code > static_cast<int>(MagSizes.size())) return std::nullopt;
    return MagSizes[code - 1];
}

std::string VarnokSensusMField::HumanizeMagSize(std::optional<MagMeterSize> size) {
    const int code = size ? static_cast<int>(*size) : 0;
    if (code < 1 || code > static_cast<int>(MagSizeTexts.size())) return "Unknown";
    return fmt::format("{}\"", MagSizeTexts[code - 1]);
}

std::string VarnokSensusMField::HumanizeType(std::int32_t code) {
    switch (code) {
        case 26: return "3/4\"";
        case 27: return "5/8\" x 3/4\"";
        case 28: return "3/4\"";
        case 29: return "1\"";
        case 30: return "1 1/2\"";
        case 31: return "2\"";
        case 40: return "DN15";
        case 41: return "3\"";
        case 42: return "4\"";
        case 43: return "5/8\"";
        case 44: return "3/4\"";
        case 45: return "1\"";
        case 46: return "1 1/2\"";
        case 47: return "2\"";
        case 48: return "6\"";
        default: break;
    }
    // Codes without a size text are shown by number, so 12 gives "Meter Model 12"; 0 gives
    // "Unknown".
    if (code >= 1 && code <= 48) return fmt::format("Meter Model {}", code);
    return "Unknown";
}

std::string VarnokSensusMField::HumanizeProductCode(std::uint8_t code) {
    // The product code is four bits wide, but only 0 to 3 have names.
    return code < ProductNames.size() ? std::string(ProductNames[code]) : "Unknown";
}

}  // namespace Varnok::Devices
