/*
 * Pins the texts, register types, product codes, model names and APN choices that static functions
 * derive from codes, part numbers and modes. The tests share no state and can run in any order;
 * larger ones walk a table with one row per input and its expected results. Tables hold plain
 * integers where a code without a text matters, and Code turns them into enum values just before
 * the call. The expected strings are compared exactly, so a change of wording or spacing fails
 * here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "domain/endpoint/AccessPoint.hpp"
#include "domain/endpoint/Endpoint.hpp"
#include "domain/endpoint/TeskarEndpointNames.hpp"

namespace {

using Varnok::Ostrel::Domain::Model::AccessPoint;
using Varnok::Ostrel::Domain::Model::TeskarEndpointNames;
using Varnok::Ostrel::Model::Endpoint;
using Varnok::Ostrel::Model::StatusIndicatorValue;
namespace Teskar = Varnok::Communication::Teskar;
using Teskar::EndpointType;
using Teskar::StatusIndicator;

// Casts a plain integer to the enum E, so a table can list codes that the lookups answer with
// "Unknown" beside the named ones. A value outside the enumerators is well defined here as long as
// E has a fixed underlying type.
template <class E>
E Code(int value) {
    return static_cast<E>(value);
}

TEST(EndpointTextsTest, OperatingModeBatteryUnitsAndProtocols) {
    // Codes 0 to 4 have a text. 5 is the first one past them and 255 the highest a byte can hold,
    // and both must give "Unknown" instead of failing.
    const std::vector<std::pair<int, const char*>> modes{
        {0, "Stopped"},        {1, "Paused"},  {2, "On-Mobile Mode"}, {3, "On-Fixed Mode"},
        {4, "Discovery Mode"}, {5, "Unknown"}, {255, "Unknown"}};
    for (const auto& [code, text] : modes)
        EXPECT_EQ(Endpoint::HumanizeOperatingMode(Code<Teskar::OperatingMode>(code)), text);

    // The values sit on both sides of each threshold: 146 is still REPLACE and 147 already LOW,
    // 292 still LOW and 293 already GOOD. A negative reading falls into the lowest band.
    const std::vector<std::pair<int, const char*>> battery{{-5, "REPLACE"}, {146, "REPLACE"}, {147, "LOW"},
                                                           {292, "LOW"},    {293, "GOOD"},    {5000, "GOOD"}};
    for (const auto& [value, text] : battery) EXPECT_EQ(Endpoint::HumanizeBatteryStatus(value), text) << value;

    // Code 7 has the text "Not Set" of its own, while its neighbours 6 and 8 have none and read
    // "Unknown".
    const std::vector<std::pair<int, const char*>> units{{0, "Cubic Meters"},     {1, "Cubic Feet"}, {2, "Gallon"},
                                                         {3, "Imperial Gallons"}, {4, "Liters"},     {5, "Acre Feet"},
                                                         {6, "Unknown"},          {7, "Not Set"},    {8, "Unknown"}};
    for (const auto& [code, text] : units)
        EXPECT_EQ(Endpoint::HumanizeUnitOfMeasure(Code<Teskar::UnitOfMeasure>(code)), text);
    // An absent unit reads the same as code 7.
    EXPECT_EQ(Endpoint::HumanizeUnitOfMeasure(std::nullopt), "Not Set");

    // Here "Not Set" belongs to code 0, and 7 is unknown, the reverse of the unit table above; the
    // two enums can't share one fallback rule.
    const std::vector<std::pair<int, const char*>> protocols{
        {0, "Not Set"},       {1, "Ind.Standard"},         {2, "Neptune ProRead"},     {3, "Elster/AMCO Scancoder"},
        {4, "Neptune ARB V"}, {5, "Elster/AMCO InVision"}, {6, "Sensus Fixed Format"}, {7, "Unknown"}};
    for (const auto& [code, text] : protocols) {
        EXPECT_EQ(Endpoint::HumanizeEncoderProtocol(Code<Teskar::EncoderProtocol>(code)), text);
    }
    EXPECT_EQ(Endpoint::HumanizeEncoderProtocol(std::nullopt), "Not Set");

    // An absent value and an unrecognised one stay distinct: nullopt reads "Not Set", but a
    // present code without a text, such as 49, reads "Unknown".
    EXPECT_EQ(Endpoint::HumanizeMeterSizeAndType(std::nullopt), "Not Set");
    EXPECT_EQ(Endpoint::HumanizeMeterSizeAndType(Teskar::MeterSizeAndType::Kavlo5_8Inch), "Kavlo 5/8\"");
    EXPECT_EQ(Endpoint::HumanizeMeterSizeAndType(Code<Teskar::MeterSizeAndType>(49)), "Unknown");
}

TEST(EndpointTextsTest, EndpointTypes) {
    // Each row feeds three separate lookups, and none of them can be derived from another. Type 15
    // has the text "Unknown" and still gives the register type GAS and the product code 1027; type
    // 20 has a text but no register type. Product code 1025 also comes back for types that have
    // neither, such as -2.
    const std::vector<std::tuple<int, const char*, std::optional<std::string>, int>> table{
        // type, text, register type, product code
        {-3, "YKT", std::nullopt, 1025},
        {-2, "Unknown", std::nullopt, 1025},
        {-1, "Gas", "GAS", 1026},
        {0, "QXN", "QXN", 1024},
        {1, "ENC", "KPX", 1025},
        {2, "Gas Integral", "GAS", 1026},
        {3, "XLCD", "XLCD", 1025},
        {4, "Permalog", "KPX", 1025},
        {5, "Gas Remote", "GAS", 1027},
        {6, "Mag Meter", "KPX", 1025},
        {7, "VK52M", "QXN", 1028},
        {8, "Drissel", "Drissel", 1025},
        {9, "Unknown", "Valve", 1025},
        {10, "Unknown", "QXN", 1024},
        {11, "Unknown", "KPX", 1025},
        {13, "Unknown", "XLCD", 1025},
        {14, "Unknown", "KPX", 1025},
        {15, "Unknown", "GAS", 1027},
        {16, "Unknown", "KPX", 1025},
        {17, "Unknown", "QXN", 1028},
        {18, "Unknown", "Drissel", 1025},
        {20, "Repeater", std::nullopt, 1025},
        {21, "Repeated Gas", "GAS", 1026},
        {22, "Repeated Water", std::nullopt, 1025},
        {23, "Repeated Permalog", std::nullopt, 1025},
    };
    for (const auto& [code, text, registerType, productCode] : table) {
        const auto type = Code<EndpointType>(code);
        EXPECT_EQ(Endpoint::HumanizeEndpointType("", type), text) << code;
        EXPECT_EQ(Endpoint::GetRegisterTypeDescription(type), registerType) << code;
        EXPECT_EQ(Endpoint::GetEndpointProductCode(type), productCode) << code;
    }
    // The first argument is put in front of the type text with one space between them.
    EXPECT_EQ(Endpoint::HumanizeEndpointType("Dual", EndpointType::YKT), "Dual YKT");
}

TEST(EndpointTextsTest, StatusIndicatorTexts) {
    // One indicator with the pair expected on a KPX endpoint, followed by the pair expected on an
    // XLCD endpoint. Both pairs are written out even when they are equal, so a row shows at once
    // whether the endpoint type matters.
    struct Case {
        StatusIndicator indicator;
        const char* type;
        const char* text;
        const char* typeForEncoderEndpoint;
        const char* textForEncoderEndpoint;
    };
    // Only Leak, NoUsage and ReverseFlow depend on the endpoint type: on XLCD they move from
    // "Endpoint" to "Encoder" and their text begins with "Meter/Encoder". The type doesn't follow
    // from the enumerator's name: EncoderError is reported as "Endpoint" in both cases.
    const std::vector<Case> table{
        {StatusIndicator::CoverRemoval, "Endpoint", "Endpoint Cover Removal", "Endpoint", "Endpoint Cover Removal"},
        {StatusIndicator::EncoderEmptyPipe, "Encoder", "Meter Empty Pipe", "Encoder", "Meter Empty Pipe"},
        {StatusIndicator::EncoderEndOfLife, "Encoder", "Meter/Encoder End Of Life", "Encoder",
         "Meter/Encoder End Of Life"},
        {StatusIndicator::EncoderError, "Endpoint", "Encoder Communication Error", "Endpoint",
         "Encoder Communication Error"},
        {StatusIndicator::EncoderLowTemperature, "Encoder", "Meter/Encoder Temperature", "Encoder",
         "Meter/Encoder Temperature"},
        {StatusIndicator::EncoderTemperature, "Encoder", "Meter/Encoder Temperature", "Encoder",
         "Meter/Encoder Temperature"},
        {StatusIndicator::EncoderProgramAlarm, "Encoder", "Meter/Encoder Programmed", "Encoder",
         "Meter/Encoder Programmed"},
        {StatusIndicator::EncoderRemoval, "Encoder", "Encoder Removed", "Encoder", "Encoder Removed"},
        {StatusIndicator::EncoderSensorError, "Encoder", "Meter Sensor Error", "Encoder", "Meter Sensor Error"},
        {StatusIndicator::EncoderTamper, "Encoder", "Encoder Magnetic Tamper", "Encoder", "Encoder Magnetic Tamper"},
        {StatusIndicator::IndexChanged, "Endpoint", "Endpoint Reading Changed", "Endpoint", "Endpoint Reading Changed"},
        {StatusIndicator::Leak, "Endpoint", "Endpoint Leak", "Encoder", "Meter/Encoder Leak"},
        {StatusIndicator::LowBattery, "Endpoint", "Endpoint Low Battery", "Endpoint", "Endpoint Low Battery"},
        {StatusIndicator::NoUsage, "Endpoint", "Endpoint No Usage", "Encoder", "Meter/Encoder No Usage"},
        {StatusIndicator::Programmed, "Endpoint", "Endpoint Programmed", "Endpoint", "Endpoint Programmed"},
        {StatusIndicator::ReverseFlow, "Endpoint", "Endpoint Reverse Flow", "Encoder", "Meter/Encoder Reverse Flow"},
        {StatusIndicator::Tamper, "Endpoint", "Endpoint Tamper", "Endpoint", "Endpoint Tamper"},
        {StatusIndicator::MagneticTamper, "Endpoint", "Endpoint Magnetic Tamper", "Endpoint",
         "Endpoint Magnetic Tamper"},
        {StatusIndicator::ExceedingMaxFlow, "Encoder", "Meter Exceeding Max Flow", "Encoder",
         "Meter Exceeding Max Flow"},
    };
    for (const auto& c : table) {
        EXPECT_EQ(Endpoint::HumanizeStatusIndicator(c.indicator, EndpointType::KPX),
                  StatusIndicatorValue(c.type, c.text));
        EXPECT_EQ(Endpoint::HumanizeStatusIndicator(c.indicator, EndpointType::XLCD),
                  StatusIndicatorValue(c.typeForEncoderEndpoint, c.textForEncoderEndpoint));
    }
    // An indicator without a text gives nullopt, not "Unknown", so a caller has to handle the
    // missing value.
    for (auto other : {StatusIndicator::BadEncoder, StatusIndicator::MobileModeOn, StatusIndicator::EncoderLeakAlarm}) {
        EXPECT_EQ(Endpoint::HumanizeStatusIndicator(other, EndpointType::KPX), std::nullopt);
    }

    // The three members cover each case of the split: Leak changes sides with the endpoint type,
    // LowBattery stays with the endpoint and EncoderRemoval with the encoder.
    const std::vector<StatusIndicator> set{StatusIndicator::Leak, StatusIndicator::LowBattery,
                                           StatusIndicator::EncoderRemoval};
    EXPECT_EQ(Endpoint::HumanizeEndpointStatusIndicators(set, EndpointType::XLCD), "Endpoint Low Battery");
    // The texts are joined with a comma and a space in the order of the input, here Leak before
    // EncoderRemoval.
    EXPECT_EQ(Endpoint::HumanizeEncoderStatusIndicators(set, EndpointType::XLCD),
              "Meter/Encoder Leak, Encoder Removed");
    // On KPX the same Leak counts as an endpoint indicator, so it now leads this list.
    EXPECT_EQ(Endpoint::HumanizeEndpointStatusIndicators(set, EndpointType::KPX),
              "Endpoint Leak, Endpoint Low Battery");
    EXPECT_EQ(Endpoint::HumanizeStatusIndicators({}, EndpointType::KPX, "Endpoint"), "");
}

TEST(EndpointTextsTest, ModelNamesByPartNumberAndMode) {
    // Guards the size of the model table; adding or removing a model means changing this number
    // too.
    EXPECT_EQ(TeskarEndpointNames::Models().size(), 19u);
    EXPECT_EQ(TeskarEndpointNames::GetEndpointName("44915-002", std::nullopt), "Teskar Cellular LTE");
    // This part number covers two models, and the mode tells them apart: 1 is the pulse model, 0
    // the encoder model. Without a mode, or with another one such as 2, the name stays "Unknown".
    // The part number above needs no mode.
    EXPECT_EQ(TeskarEndpointNames::GetEndpointName("34068-001", 1), "Teskar Cellular Pulse");
    EXPECT_EQ(TeskarEndpointNames::GetEndpointName("34068-001", 0), "Teskar Cellular Encoder");
    EXPECT_EQ(TeskarEndpointNames::GetEndpointName("34068-001", std::nullopt), "Unknown");
    EXPECT_EQ(TeskarEndpointNames::GetEndpointName("34068-001", 2), "Unknown");
    // A part number the table lacks gives "Unknown" here, whereas GetApnString throws for one in
    // the US.
    EXPECT_EQ(TeskarEndpointNames::GetEndpointName("99999-999", 0), "Unknown");
    EXPECT_EQ(TeskarEndpointNames::GetEndpointName(std::nullopt, 0), "Unknown");
}

TEST(EndpointTextsTest, AccessPointSelection) {
    const std::string u1(AccessPoint::DefaultUsApn), u2(AccessPoint::UsApns[0]), u3(AccessPoint::UsApns[1]);
    const std::string c1(AccessPoint::CanadaApn);
    struct Case {
        const char* region;
        std::optional<std::string> part;
        std::optional<int> mode;
        std::string apn;
    };
    // Canada is answered without looking at the part number, so a row without one still works. In
    // the US the part number decides, and for some the mode as well: 34068-002 gives the second
    // APN for mode 0, but the default for mode 1 or none. The region is compared exactly, so "us"
    // is treated like "Mexico" and returned as it came.
    const std::vector<Case> table{
        {"Canada", "44915-002", 0, c1},
        {"Canada", std::nullopt, std::nullopt, c1},
        {"US", "44915-002", std::nullopt, u1},
        {"US", "35179-001", 1, u3},
        {"US", "37391-001", std::nullopt, u3},
        {"US", "34068-001", 0, u3},
        {"US", "34068-002", 0, u2},
        {"US", "34068-002", 1, u1},
        {"US", "34068-002", std::nullopt, u1},
        {"Mexico", "44915-002", 0, "Mexico"},
        {"us", "44915-002", 0, "us"},
    };
    for (const auto& c : table) {
        EXPECT_EQ(AccessPoint::GetApnString(c.region, c.part, c.mode), c.apn)
            << c.region << " " << c.part.value_or("-");
    }
    // The part number is required as soon as the region is "US", though the same absent value is
    // accepted for Canada.
    EXPECT_THROW(AccessPoint::GetApnString("US", std::nullopt, 0), Varnok::ArgumentNullException);
    // The way back from APN to region is not one to one: different US APNs give the same region,
    // and an unlisted APN is returned unchanged.
    EXPECT_EQ(AccessPoint::GetApnRegion(u1), "US");
    EXPECT_EQ(AccessPoint::GetApnRegion(u2), "US");
    EXPECT_EQ(AccessPoint::GetApnRegion(c1), "Canada");
    EXPECT_EQ(AccessPoint::GetApnRegion("other.apn"), "other.apn");
}

// No US APN is guessed for a part number the table lacks.
TEST(EndpointTextsTest, AnUnknownUsPartNumberIsNotFound) {
    EXPECT_THROW(AccessPoint::GetApnString("US", "12345-678", 0), Varnok::KeyNotFoundException);
    // The same unlisted part number is no error in Canada, because the choice there doesn't depend
    // on it.
    EXPECT_EQ(AccessPoint::GetApnString("Canada", "12345-678", 0), AccessPoint::CanadaApn);
}

}  // namespace
