// The endpoint's reading and dial-count items as the front end gets them: whole JSON texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "programming/view/ProgrammableParameters.hpp"

using Varnok::Ostrel::Domain::View::ProgrammableParameters;

namespace {

// The dump is compact and compared as a whole, so the order of the members is checked along with
// their values.
std::string Text(const ProgrammableParameters::Item& item) { return item.ToJson().dump(); }

// Shared by both kinds of reading. It stops after the outer Value key, so each test appends the
// inner object and closes both braces.
constexpr const char* Head = R"({"Name":"Endpoint.Parameter.Current-Raw-Meter-Reading","NameOrder":0,)"
                             R"("Group":"Endpoint","GroupOrder":1100,"Id":"0044-02","ParameterType":"Endpoint",)"
                             R"("Locked":false,"Value":)";

}  // namespace

TEST(ProgrammableParameters, TheReadingAsTextUpToNineDigits) {
    // The last case is the largest 32-bit value. It has ten digits and still comes out whole,
    // because the mask is passed along as text and does not shorten the reading.
    const std::pair<std::uint32_t, const char*> cases[] = {{0, "0"}, {12345, "12345"}, {4294967295u, "4294967295"}};
    for (const auto& [reading, text] : cases) {
        EXPECT_EQ(Text(ProgrammableParameters::EndpointCurrentReading(reading)),
                  std::string(Head) + R"({"Id":"0044-02","Value":")" + text +
                      R"(","ValueType":"string","Locked":false,"Mask":"^[0-9]{0,9}$"}})");
    }
    // An empty optional gives no item at all, while a filled one gives the same JSON as the plain
    // overload.
    EXPECT_FALSE(ProgrammableParameters::EndpointCurrentReading(std::optional<std::uint32_t>()));
    const auto present = ProgrammableParameters::EndpointCurrentReading(std::optional<std::uint32_t>(7));
    ASSERT_TRUE(present);
    EXPECT_EQ(Text(*present), Text(ProgrammableParameters::EndpointCurrentReading(7u)));
}

TEST(ProgrammableParameters, TheVorReadingIsANumberWithTwentyFourBitLimitsThatDoNotBindIt) {
    // 16777215 is 2^24 - 1, the stated maximum, and 16777216 is one past it. Both come out
    // unchanged, as unquoted numbers.
    for (const std::uint32_t reading : {0u, 16777215u, 16777216u}) {
        EXPECT_EQ(Text(ProgrammableParameters::VorEndpointCurrentReading(reading)),
                  std::string(Head) + R"({"Id":"0044-02","Value":)" + std::to_string(reading) +
                      R"(,"ValueType":"number","Locked":false,"MinValue":0,"MaxValue":16777215,)"
                      R"("Mask":"^[0-9]{0,8}$"}})");
    }
}

TEST(ProgrammableParameters, TheDialCountIsChosenAmongFourToNineDigits) {
    // The explicit uint8_t selects the overload that takes a plain count. The count is written as
    // the text "6", matching the form of the values in the selections.
    EXPECT_EQ(Text(ProgrammableParameters::EndpointDialCount(std::uint8_t{6})),
              R"({"Name":"Endpoint.Parameter.Dial-Count","NameOrder":0,"Group":"Endpoint","GroupOrder":1100,)"
              R"("Id":"0044-04","ParameterType":"Endpoint","Locked":false,"Value":{"Id":"0044-04","Value":"6",)"
              R"("ValueType":"string","Locked":false,"Selections":[{"Value":"4","Description":"4"},)"
              R"({"Value":"5","Description":"5"},{"Value":"6","Description":"6"},{"Value":"7","Description":"7"},)"
              R"({"Value":"8","Description":"8"},{"Value":"9","Description":"9"}]}})");
    // A count outside the choices is still shown as read.
    const auto odd = ProgrammableParameters::EndpointDialCount(std::optional<std::uint8_t>(12));
    ASSERT_TRUE(odd);
    // The selections run from 4 to 9, so this fragment can come only from the value itself.
    EXPECT_NE(Text(*odd).find(R"("Value":"12")"), std::string::npos);
    EXPECT_FALSE(ProgrammableParameters::EndpointDialCount(std::optional<std::uint8_t>()));
}
