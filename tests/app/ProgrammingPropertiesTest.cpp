// The programming screen's dependent items: whole answer texts, the RNWC
// refusals and the plain ones, and a comma-decimal process locale.
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <optional>
#include <string>

#include "app/modules/ApiException.hpp"
#include "app/modules/ProgrammingProperties.hpp"
#include "app/modules/ReactConnectorExtensions.hpp"

using namespace Varnok::Ostrel;
using Modules::ProgrammingProperties;

namespace {

using Getter = std::string (*)(const std::optional<std::string>&);

// Checks the calculations behind the programming screen by calling them directly, with no module,
// port or meter in between. All five share one pointer type, from optional JSON text to JSON text,
// so table rows can name the function they test. Successful rows compare the full answer built by
// Answer, while failing rows go through Rejection, which turns the thrown exception into the error
// the front end receives. The last test changes the process locale around one call and puts it
// back before checking.
constexpr Getter BillingUnits = &ProgrammingProperties::BillingUnitsValues;
constexpr Getter Meter420 = &ProgrammingProperties::Meter420Properties;
constexpr Getter Pulses = &ProgrammingProperties::MeterPulsesProperties;
constexpr Getter PulseWidth = &ProgrammingProperties::MeterPulseWidthProperties;
constexpr Getter PulseWidthMax = &ProgrammingProperties::MeterPulseWidthMax;

// Adds the envelope shared by all five answers, so a row spells out only its "Values". The result
// is compared as text, which makes member order and number spelling count: 30.0 is not 30.
std::string Answer(const char* values) {
    return std::string(R"({"Data":[{"Property":"Value","Values":)") + values + "}]}";
}

// The rejection the front end would get.
Modules::ReactError Rejection(Getter getter, const char* args) {
    // Everything thrown is caught, the JSON library's own exceptions included, since the
    // conversion has to cope with them too. The current exception exists only inside the handler,
    // so it is converted there.
    try {
        getter(std::string(args));
    } catch (...) {
        return Modules::ReactConnectorExtensions::ToReactError(std::current_exception());
    }
    // Reached only when the getter returned normally. ADD_FAILURE lets the function go on to
    // return a value, which the ASSERT macros cannot do here.
    ADD_FAILURE() << "no failure for " << args;
    return {};
}

struct AnswerCase {
    const char* name;
    Getter getter;
    const char* args;
    const char* values;
};

// Measurements are converted by volume and rounded to four decimals, their limits to two: 100
// gallons are 0.3785 cubic meters, and the maximum of 36 gallons is 0.14. Acre feet are so large
// that the limits round to 0.0. A value beyond its maximum is returned, not clamped. Pulses go the
// other way, as they count per volume: 10 per gallon divided by 3.7854 is 2.6417 per liter. Their
// default is not converted like that: 1.0 per gallon stands beside 0.1 per liter.
const AnswerCase AnswerCases[] = {
    {"billing units of a 5/8 meter in gallons", BillingUnits, R"({"MeterSize":4,"UnitOfMeasure":4})",
     R"({"Selections":[{"Description":"1,000,000","Value":6},{"Description":"100,000","Value":5},)"
     R"({"Description":"10,000","Value":4},{"Description":"1,000","Value":3},{"Description":"100","Value":2},)"
     R"({"Description":"10","Value":1},{"Description":"1","Value":0}]})"},
    {"maximum measurement kept in gallons", Meter420,
     R"({"MeterSize":4,"UnitOfMeasure":4,"Target":{"Value":{"Value":30,"Unit":{"UnitCode":4}}}})",
     R"({"Value":30.0,"MinValue":9.0,"MaxValue":36.0,"DefaultValue":30.0,)"
     R"("Unit":{"UnitName":"Gallons / Minute","UnitCode":4}})"},
    {"maximum measurement from gallons to cubic meters", Meter420,
     R"({"MeterSize":4,"UnitOfMeasure":2,"Target":{"Value":{"Value":100,"Unit":{"UnitCode":4}}}})",
     R"({"Value":0.3785,"MinValue":0.03,"MaxValue":0.14,"DefaultValue":0.11,)"
     R"("Unit":{"UnitName":"Cubic Meters / Minute","UnitCode":2}})"},
    {"maximum measurement from cubic meters to acre feet", Meter420,
     R"({"MeterSize":11,"UnitOfMeasure":9,"Target":{"Value":{"Value":1.0,"Unit":{"UnitCode":2}}}})",
     R"({"Value":0.0008,"MinValue":0.0,"MaxValue":0.0,"DefaultValue":0.0,)"
     R"("Unit":{"UnitName":"Acre Feet / Minute","UnitCode":9}})"},
    {"a unit without a code is liters", Meter420,
     R"({"MeterSize":4,"UnitOfMeasure":0,"Target":{"Value":{"Value":12.34567,"Unit":{}}}})",
     R"({"Value":12.3457,"MinValue":34.07,"MaxValue":136.27,"DefaultValue":113.56,)"
     R"("Unit":{"UnitName":"Liters / Minute","UnitCode":0}})"},
    {"pulses kept in gallons", Pulses,
     R"({"MeterSize":4,"UnitOfMeasure":4,"Target":{"Value":{"Value":10,"Unit":{"UnitCode":4}}}})",
     R"({"Value":10.0,"MaxValue":40.0,"DefaultValue":1.0,"Unit":{"UnitName":"per Gallon","UnitCode":4}})"},
    {"pulses per gallon to per liter", Pulses,
     R"({"MeterSize":4,"UnitOfMeasure":0,"Target":{"Value":{"Value":10,"Unit":{"UnitCode":4}}}})",
     R"({"Value":2.6417,"MaxValue":10.5669,"DefaultValue":0.1,"Unit":{"UnitName":"per Liter","UnitCode":0}})"},
    {"no pulses stay none", Pulses,
     R"({"MeterSize":4,"UnitOfMeasure":4,"Target":{"Value":{"Value":0,"Unit":{"UnitCode":4}}}})",
     R"({"Value":0.0,"MaxValue":40.0,"DefaultValue":1.0,"Unit":{"UnitName":"per Gallon","UnitCode":4}})"},
    {"pulse width of 100 pulses per gallon", PulseWidth,
     R"({"MeterSize":4,"UnitOfMeasure":4,"Target":{"Value":{"Value":50,"Unit":{"UnitCode":4}}},)"
     R"("0045-05":{"Value":{"Value":100}}})",
     R"({"MinValue":25,"MaxValue":10,"DefaultValue":35,"Unit":{"UnitName":"ms","UnitCode":4}})"},
    {"pulse width of a size without flow tables", PulseWidth,
     R"({"MeterSize":1,"UnitOfMeasure":4,"Target":{"Value":{"Value":50,"Unit":{}}},"0045-05":{"Value":{"Value":100}}})",
     R"({"MinValue":25,"MaxValue":100,"DefaultValue":0,"Unit":{"UnitName":"ms","UnitCode":4}})"},
    {"pulse width maximum from the changed item's text", PulseWidthMax,
     R"({"MeterSize":4,"0030-07":{"Value":{"Value":4}},"Item":{"Value":{"Value":"100"}},)"
     R"("Target":{"Value":{"Value":50}}})",
     R"({"MinValue":25,"MaxValue":10,"DefaultValue":35})"},
    {"pulse width maximum from a number item", PulseWidthMax,
     R"({"MeterSize":4,"0030-07":{"Value":{"Value":4}},"Item":{"Value":{"Value":100}},)"
     R"("Target":{"Value":{"Value":50}}})",
     R"({"MinValue":25,"MaxValue":10,"DefaultValue":35})"},
};

// The pulse width rows follow from the flow: 100 pulses per gallon are 0.01 gallon a pulse, and
// 0.5 / (30 / 0.01 / 60) * 1000 gives a maximum of 10 ms. Size 1 has no flow to calculate with and
// answers 100 with a default of 0. The unit code there comes from "UnitOfMeasure", as the target's
// own unit is empty.
TEST(ProgrammingProperties, AnswerTexts) {
    for (const auto& c : AnswerCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.getter(std::string(c.args)), Answer(c.values));
    }
}

struct RefusalCase {
    Getter getter;
    const char* args;
    const char* code;
    const char* message;
};

// RNWC-101 is for a member that is absent or unusable, with a blank value and zero or unreadable
// pulses counted as absent. RNWC-102 is for a number outside the known values, and RNWC-103 for
// two accepted values that do not go together. 65540 is 65536 + 4, so cutting it to sixteen bits
// would turn it into the valid size 4; it must be refused instead. 65535 is accepted as the unit
// Unknown and fails only in the combination.
const RefusalCase RefusalCases[] = {
    {BillingUnits, R"({"MeterSize":1,"UnitOfMeasure":4})", "RNWC-103",
     "Invalid Combination: MeterSize=s1_8_or_6mm, UnitOfMeasure=USGallons"},
    {BillingUnits, R"({"MeterSize":4,"UnitOfMeasure":7})", "RNWC-102", "Invalid Value: UnitOfMeasure"},
    {BillingUnits, R"({"MeterSize":4,"UnitOfMeasure":65535})", "RNWC-103",
     "Invalid Combination: MeterSize=s5_8_or_5_8x3_4_or_15mm, UnitOfMeasure=Unknown"},
    {BillingUnits, R"({"MeterSize":-1,"UnitOfMeasure":4})", "RNWC-102", "Invalid Value: MeterSize"},
    {BillingUnits, R"({"MeterSize":65540,"UnitOfMeasure":4})", "RNWC-102", "Invalid Value: MeterSize"},
    {BillingUnits, R"({"UnitOfMeasure":4})", "RNWC-101", "Missing parameter: MeterSize"},
    {BillingUnits, R"({"MeterSize":4})", "RNWC-101", "Missing parameter: UnitOfMeasure"},
    {Meter420, R"({"MeterSize":4,"UnitOfMeasure":4,"Target":{"Value":{}}})", "RNWC-101", "Missing parameter: Value"},
    {Meter420, R"({"MeterSize":4,"UnitOfMeasure":4,"Target":{"Value":{"Value":" "}}})", "RNWC-101",
     "Missing parameter: Value"},
    {Pulses, R"({"MeterSize":4,"UnitOfMeasure":4,"Target":{"Value":{"Value":10,"Unit":{}}}})", "RNWC-101",
     "Missing parameter: UnitCode"},
    {PulseWidth, R"({"MeterSize":4,"UnitOfMeasure":4,"Target":{"Value":{"Value":50,"Unit":{}}}})", "RNWC-101",
     "Missing parameter: NumberOfPulses"},
    {PulseWidth,
     R"({"MeterSize":4,"UnitOfMeasure":4,"Target":{"Value":{"Value":50,"Unit":{}}},"0045-05":{"Value":{"Value":0}}})",
     "RNWC-101", "Missing parameter: NumberOfPulses"},
    {PulseWidthMax, R"({"MeterSize":4,"0030-07":{"Value":{"Value":4}},"Item":{"Value":{"Value":"abc"}}})", "RNWC-101",
     "Missing parameter: NumberOfPulses"},
    {PulseWidthMax, R"({"MeterSize":4,"0030-07":{"Value":{"Value":4}},"Item":{"Value":{"Value":"0"}}})", "RNWC-101",
     "Missing parameter: NumberOfPulses"},
    {PulseWidthMax, R"({"MeterSize":4,"Item":{"Value":{"Value":"100"}}})", "RNWC-101",
     "Missing parameter: UnitOfMeasure"},
    {PulseWidthMax, R"({"MeterSize":4,"0030-07":{"Value":{"Value":4}},"Item":{"Value":{"Value":"100"}}})", "RNWC-101",
     "Missing parameter: Value"},
};

TEST(ProgrammingProperties, MissingInvalidAndContradictoryMembersAreRefusedByName) {
    for (const auto& c : RefusalCases) {
        SCOPED_TRACE(c.args);
        const auto error = Rejection(c.getter, c.args);
        EXPECT_EQ(error.Code, c.code);
        // The message is compared in full, so renaming a size or unit that it spells out changes
        // what the front end sees.
        EXPECT_EQ(error.Message, c.message);
        EXPECT_FALSE(error.UserInfo);
    }
}

// Not an RNWC error: the front end sees the host's default code.
TEST(ProgrammingProperties, WrongKindsAndBadTextAreAPlainRejection) {
    // These rows lie close to the RNWC ones. A null size is a wrong kind, while an absent one is
    // RNWC-101; 4.0 is refused although it is whole, because it is not written as an integer; and
    // the value "x" is a plain failure where a blank one counts as missing.
    const std::pair<Getter, const char*> cases[] = {
        {BillingUnits, R"({"MeterSize":4.5,"UnitOfMeasure":4})"},
        {BillingUnits, R"({"MeterSize":4.0,"UnitOfMeasure":4})"},
        {BillingUnits, R"({"MeterSize":"4","UnitOfMeasure":4})"},
        {BillingUnits, R"({"MeterSize":null,"UnitOfMeasure":4})"},
        {BillingUnits, "[4,4]"},
        {BillingUnits, "null"},
        {BillingUnits, "not json"},
        {BillingUnits, ""},
        {Meter420, R"({"MeterSize":4,"UnitOfMeasure":4,"Target":{"Value":{"Value":"x"}}})"},
        {Meter420, R"({"MeterSize":4,"UnitOfMeasure":4,"Target":{"Value":{"Value":30,"Unit":5}}})"},
        // Below a missing "Unit" object the unit code cannot be read.
        {Pulses, R"({"MeterSize":4,"UnitOfMeasure":4,"Target":{"Value":{"Value":10}}})"},
        // A size without flow tables has no number-of-pulses maximum.
        {Pulses, R"({"MeterSize":1,"UnitOfMeasure":4,"Target":{"Value":{"Value":10,"Unit":{"UnitCode":4}}}})"},
    };
    for (const auto& [getter, args] : cases) {
        SCOPED_TRACE(args);
        const auto error = Rejection(getter, args);
        // An absent code is what sets these apart from the refusals above. The wording is left
        // open, and only some text is required.
        EXPECT_FALSE(error.Code);
        EXPECT_TRUE(error.Message && !error.Message->empty());
    }
}

// A C++ number format that swaps the roles of comma and point, so any stream reading or writing
// under the global locale would take "12.5" differently.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The grouping is a character whose numeric value is three, meaning groups of three digits;
    // the digit character '3' would mean something else.
    std::string do_grouping() const override { return "\3"; }
};

TEST(ProgrammingProperties, TextNumbersReadAlikeUnderACommaDecimalLocale) {
    // Both numbers are texts with a fraction, so a misreading shows in the result: if "12.5"
    // stopped at 12, the maximum would be about 83 instead of 80, and if the point were skipped,
    // 125 would give 8.
    const char* args = R"({"MeterSize":4,"0030-07":{"Value":{"Value":4}},"Item":{"Value":{"Value":"12.5"}},)"
                       R"("Target":{"Value":{"Value":"50.5"}}})";
    // Taken before the locale changes, as the reference for the second call.
    const std::string plain = PulseWidthMax(std::string(args));
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string savedC = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // where installed
    // Covers the C++ side even where the C locale above is not installed and that call changed
    // nothing. A locale built with an added facet has no name, so making it global leaves the C
    // locale as it was just set. The locale owns the facet and deletes it.
    const std::locale savedCpp = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const std::string underComma = PulseWidthMax(std::string(args));
    // The C++ locale goes back first: if the saved one has a name, making it global also sets the
    // C locale, and the next line then restores the exact C setting. Both are back before the
    // checks, so failure reports and later tests are not affected.
    std::locale::global(savedCpp);
    std::setlocale(LC_ALL, savedC.c_str());
    // 12.5 pulses: 0.08 gallon a pulse, 0.5 / (30 / 0.08 / 60) * 1000 = 80 ms.
    EXPECT_EQ(plain, Answer(R"({"MinValue":25,"MaxValue":80,"DefaultValue":35})"));
    EXPECT_EQ(underComma, plain);
}

}  // namespace
