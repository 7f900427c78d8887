// The meter information field: decode by technology, invalid texts, the resolution table.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "domain/meter/VarnokMFieldEnumToString.hpp"
#include "domain/meter/VarnokSensusMField.hpp"

using namespace Varnok;
using Devices::VarnokSensusMField;
using Devices::Model::ReadStatus;
using Units = VarnokSensusMField::MagMeterUnits;

TEST(VarnokSensusMField, MagneticFieldsRightAlignAndScaleHectoliters) {
    // The six-character text is read as if padded on the left with zeros, so both spellings must
    // give identical fields.
    for (const auto* text : {"00032109", "032109"}) {
        SCOPED_TRACE(text);
        VarnokSensusMField field(text, std::optional<std::string_view>("MAG"));
        EXPECT_TRUE(field.IsValid);
        EXPECT_TRUE(field.IsMag);
        EXPECT_EQ(field.MagSize, VarnokSensusMField::MagMeterSize::FiftyMillimeters);
        EXPECT_EQ(field.MeterSize, 2.0);
        EXPECT_EQ(field.MagProductCode, 2);
        EXPECT_EQ(field.MagUnits, Units::Liters);
        EXPECT_EQ(field.MeterUnits, "Liters");
        // Hectoliters are reported as liters, so the factor 100 moves into the resolution: 100
        // hectoliters become 10000 liters.
        EXPECT_EQ(field.MeterResolution, 10000.0);
        EXPECT_EQ(field.MeterModel, "MagFlow M5000 2\"");
        EXPECT_TRUE(field.Indicators.empty());
        EXPECT_TRUE(field.ShouldTruncate9thDigit());
    }
    // Mega gallons become gallons times a million: 10^(5-5) * 10^6.
    VarnokSensusMField mega("00050515", 6);
    EXPECT_EQ(mega.MagUnits, Units::Gallon);
    EXPECT_EQ(mega.MeterResolution, 1e6);
    EXPECT_FALSE(mega.ShouldTruncate9thDigit());
    // Ten characters are too long for a magnetic field. The object is still built, but marked
    // invalid.
    EXPECT_FALSE(VarnokSensusMField("0100032109", 6).IsValid);
}

TEST(VarnokSensusMField, InvalidTexts) {
    // An empty text is the one input here that throws. The other bad texts give an object whose
    // IsValid must be checked before its fields are used.
    EXPECT_THROW(VarnokSensusMField(""), ArgumentException);
    EXPECT_FALSE(VarnokSensusMField("123").IsValid);
    // The length is right, but ZZ is not a pair of hexadecimal digits.
    EXPECT_FALSE(VarnokSensusMField("12ZZ45").IsValid);
    // The technology name is matched without regard to case. It overrules the text: 298421 decodes
    // well in the next test, yet gives no meter here.
    for (const auto* tech : {"UNKNOWN", "unknown", "Unknown"}) {
        VarnokSensusMField field("298421", std::optional<std::string_view>(tech));
        EXPECT_FALSE(field.IsValid);
        EXPECT_FALSE(field.Meter.has_value());
    }
    // Technology numbers without a decoder translate to UNKNOWN.
    EXPECT_FALSE(VarnokSensusMField("298421", 0).IsValid);
}

TEST(VarnokSensusMField, KavloModelDerivedWithSensorsAndAlarms) {
    // Model 41, gallons (byte 1 bits 1..3 = 2) with the max-flow bit; status empty pipe and leak.
    VarnokSensusMField field("298421");
    // The bytes are 0x29 = 41 for the model, 0x84 for unit 2 plus the top max-flow bit, and 0x21
    // for status bits 0 and 5.
    ASSERT_TRUE(field.IsValid);
    EXPECT_TRUE(field.IsKavlo);
    EXPECT_FALSE(field.IsDrisselLCD);
    EXPECT_TRUE(field.SupportsSensors);
    EXPECT_EQ(field.MeterTechnology, "KAVLO");
    EXPECT_EQ(field.Unit, VarnokSensusMField::UnitOfMeasure::Gallon);
    EXPECT_EQ(field.MeterUnits, "Gallon");
    EXPECT_EQ(field.MeterSize, 3.0);
    EXPECT_EQ(field.MeterModel, "Kavlo 3\"");
    // The order matters: the status byte's flags come first, lowest bit first, and the max-flow
    // flag taken from byte 1 is added last.
    EXPECT_EQ(field.Indicators, (std::vector{ReadStatus::EncoderEmptyPipe, ReadStatus::EncoderLeak,
                                             ReadStatus::EncoderExceedingMaxFlow}));
    // The dial count is not in the field text, so the resolution stays unset until
    // AssignNonMagMultiplier supplies it.
    EXPECT_FALSE(field.MeterResolution.has_value());
    field.AssignNonMagMultiplier(8);
    EXPECT_EQ(field.MeterResolution, 1.0);  // 10^(2 - 8 + 6)
}

TEST(VarnokSensusMField, DrisselFieldsByTechnology) {
    // XLCD derives the technology from the model: model 1 is a register with display.
    VarnokSensusMField lcd("0100FF", 3);
    ASSERT_TRUE(lcd.IsValid);
    EXPECT_TRUE(lcd.IsDrisselLCD);
    EXPECT_EQ(lcd.MeterTechnology, "Drissel LCD");
    EXPECT_EQ(lcd.MeterModel, "Drissel LCD Meter Model 1");
    // With 0xFF the list runs from bit 0 up to bit 7. Bit 0 means removal for this register, while
    // the same bit means empty pipe on a Kavlo.
    EXPECT_EQ(lcd.Indicators,
              (std::vector{ReadStatus::EncoderRemoval, ReadStatus::EncoderTemperature, ReadStatus::EncoderEndOfLife,
                           ReadStatus::EncoderNoUsage, ReadStatus::EncoderReverseFlow, ReadStatus::EncoderLeak,
                           ReadStatus::EncoderProgrammed, ReadStatus::EncoderMagneticTamper}));
    EXPECT_TRUE(lcd.ShouldTruncate9thDigit());
    EXPECT_EQ(lcd.MeterUnits, "CubicMeters");

    VarnokSensusMField drissel("0502FF", 8);
    EXPECT_TRUE(drissel.IsDrissel);
    EXPECT_EQ(drissel.MeterModel, "Drissel Meter Model 5");
    // The status byte is 0xFF again, but this technology takes no indicators from it.
    EXPECT_TRUE(drissel.Indicators.empty());
    EXPECT_EQ(drissel.MeterSize, 1.0);
    EXPECT_FALSE(drissel.ShouldTruncate9thDigit());

    // "?!" pairs read as 00: model 0, unit 2, status removal and leak.
    VarnokSensusMField marks("?!0421");
    ASSERT_TRUE(marks.IsValid);
    // Model 0 is a present value, NotSet, which differs from the missing meter of an invalid
    // field. It has no size, so MeterSize stays empty.
    EXPECT_EQ(marks.Meter, VarnokSensusMField::MeterSizeAndType::NotSet);
    EXPECT_TRUE(marks.IsDrisselLCD);
    EXPECT_EQ(marks.Indicators, (std::vector{ReadStatus::EncoderRemoval, ReadStatus::EncoderLeak}));
    EXPECT_FALSE(marks.MeterSize.has_value());
}

TEST(VarnokSensusMField, CalculateMultiplier) {
    struct Case {
        int size, units, dials;
        // Size 0, unit 6 and negative codes fall back to a multiplier of 1. More dials make it
        // smaller: with a base exponent of -1, 8 dials give 10^(-1 - 8 + 6) = 0.001.
        double expected;
    } cases[] = {{1, 2, 6, 10},   {0, 2, 6, 1},      {1, 6, 6, 1},  {49, 0, 6, 1}, {17, 1, 6, 1000},
                 {33, 5, 6, 0.1}, {13, 5, 8, 0.001}, {-1, 0, 6, 1}, {5, -1, 6, 1}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(VarnokSensusMField::CalculateMultiplier(c.size, c.units, c.dials), c.expected)
            << c.size << " " << c.units << " " << c.dials;
}

TEST(VarnokMFieldEnumToString, Texts) {
    using T = Model::VarnokMFieldEnumToString;
    EXPECT_EQ(T::HumanizeMeterTechnology(6), "Mag Meter");
    // A number without a name gives a text and does not throw.
    EXPECT_EQ(T::HumanizeMeterTechnology(10), "Unknown");
    EXPECT_EQ(T::MeterStatusSizeType.at(43), "5/8\"");
    // Removal has no text although the decoder can report it, so a lookup with at() would throw
    // for it. Test for the key first.
    EXPECT_EQ(T::Indicators.count(ReadStatus::EncoderRemoval), 0u);
    EXPECT_EQ(T::Indicators.at(ReadStatus::EncoderProgrammed), "Program");
}
