/*
 * Checks the texts shown for the codes of international encoders: protocol, type, medium and unit
 * of measure. The tests walk tables of numbers and texts, turn each number into an enum value
 * through Code and compare the text from the matching Humanize method. Three results are kept
 * apart: a known code gives its text, any other number in the tables gives "Unknown", and a value
 * that is absent gives "Not Set".
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "domain/endpoint/Endpoint.hpp"

namespace {

using Varnok::Ostrel::Model::Endpoint;
namespace Teskar = Varnok::Communication::Teskar;

// The cast does not check that the enum has a name for the number, which is how the tests reach
// codes such as 7 that a device could send but the enum does not list.
template <class E>
std::optional<E> Code(int value) {
    return static_cast<E>(value);
}

using Texts = std::vector<std::pair<int, const char*>>;

TEST(EndpointInternationalTextsTest, EncoderProtocol) {
    // 0 reads the same as a number outside the list. 4 is the first one past the known codes.
    const Texts table{{0, "Unknown"}, {1, "OMS"},     {2, "OBIS"},    {3, "EDIS"},
                      {4, "Unknown"}, {7, "Unknown"}, {-1, "Unknown"}};
    for (const auto& [code, text] : table)
        EXPECT_EQ(Endpoint::HumanizeEncoderProtocol(Code<Teskar::InternationalEncoderProtocol>(code)), text) << code;
    EXPECT_EQ(Endpoint::HumanizeEncoderProtocol(std::optional<Teskar::InternationalEncoderProtocol>()), "Not Set");
}

TEST(EndpointInternationalTextsTest, EncoderType) {
    const Texts table{{0, "Unknown"}, {1, "QRV"},     {2, "DrisselCH"}, {3, "QRVPlus"},
                      {4, "Unknown"}, {7, "Unknown"}, {-1, "Unknown"}};
    for (const auto& [code, text] : table)
        EXPECT_EQ(Endpoint::HumanizeEncoderType(Code<Teskar::InternationalEncoderType>(code)), text) << code;
    EXPECT_EQ(Endpoint::HumanizeEncoderType(std::nullopt), "Not Set");
}

TEST(EndpointInternationalTextsTest, EncoderMedium) {
    // Here 0 is a real medium, Water, so an absent value must not be treated as 0.
    const Texts table{{0, "Water"}, {1, "HotWater"}, {2, "Gas"}, {3, "Unknown"}, {7, "Unknown"}, {-1, "Unknown"}};
    for (const auto& [code, text] : table)
        EXPECT_EQ(Endpoint::HumanizeEncoderMedium(Code<Teskar::InternationalMedium>(code)), text) << code;
    EXPECT_EQ(Endpoint::HumanizeEncoderMedium(std::nullopt), "Not Set");
}

// Every code from -1 to 255, in runs of one text; a gap or overlap in the runs fails.
TEST(EndpointInternationalTextsTest, UnitOfMeasure) {
    // The text names the unit and leaves out the scale, so a whole run of codes shares it: 0 to 7
    // all read "Watt Hour". The unassigned codes 108 to 111 need a run of their own, or the check
    // below would report a gap.
    const std::vector<std::tuple<int, int, const char*>> table{
        {-1, -1, "Unknown"},
        {0, 7, "Watt Hour"},
        {8, 15, "Kilojoule"},
        {16, 23, "Liter"},
        {24, 31, "Kilogram"},
        {32, 32, "On Time Seconds"},
        {33, 33, "On Time Minutes"},
        {34, 34, "On Time Hours"},
        {35, 35, "On Time Days"},
        {36, 36, "Operating Time Seconds"},
        {37, 37, "Operating Time Minutes"},
        {38, 38, "Operating Time Hours"},
        {39, 39, "Operating Time Days"},
        {40, 47, "Watt"},
        {48, 55, "Kilojoule per hour"},
        {56, 63, "Liter per hour"},
        {64, 71, "Liter per minute"},
        {72, 79, "Liter per second"},
        {80, 87, "Kilogram per hour"},
        {88, 91, "Flow Temperature"},
        {92, 95, "Return Temperature"},
        {96, 99, "Temperature Difference"},
        {100, 103, "External Difference"},
        {104, 107, "Bar"},
        {108, 111, "Unknown"},
        {112, 112, "Averaging Duration Seconds"},
        {113, 113, "Averaging Duration Minutes"},
        {114, 114, "Averaging Duration Hours"},
        {115, 115, "Averaging Duration Days"},
        {116, 116, "Actuality Duration Seconds"},
        {117, 117, "Actuality Duration Minutes"},
        {118, 118, "Actuality Duration Hours"},
        {119, 119, "Actuality Duration Days"},
        {120, 120, "Fabrication No"},
        {121, 121, "Enhanced Identification"},
        {122, 122, "Bus Address"},
        {123, 255, "Unknown"},
    };
    int next = -1;
    for (const auto& [first, last, text] : table) {
        // After the run 0 to 7, `next` is 8 and the following run must start there. ASSERT ends
        // the test at the first break, since the later runs would be compared against a wrong
        // start.
        ASSERT_EQ(first, next) << "runs must be contiguous";
        for (int code = first; code <= last; ++code)
            EXPECT_EQ(Endpoint::HumanizeUnitOfMeasure(Code<Teskar::InternationalUnitOfMeasure>(code)), text) << code;
        next = last + 1;
    }
    EXPECT_EQ(Endpoint::HumanizeUnitOfMeasure(std::optional<Teskar::InternationalUnitOfMeasure>()), "Not Set");

    // The codes the edition names: 1 Wh and 1 litre.
    EXPECT_EQ(Endpoint::HumanizeUnitOfMeasure(Teskar::InternationalUnitOfMeasure::Energy1Wh), "Watt Hour");
    // Only the run 16 to 23 reads "Liter", so this also ties the enumerator's own number to that
    // run.
    EXPECT_EQ(Endpoint::HumanizeUnitOfMeasure(Teskar::InternationalUnitOfMeasure::Volume1l), "Liter");
}

}  // namespace
