/*
 * Checks the default text of double and float values around the points where it switches to an
 * exponent, through both NumberText and Format.
 */
#include "core/text/NumberText.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/text/CompositeFormat.hpp"

namespace Varnok::Text {
namespace {

// Where the default text turns to an exponent, at both ends, for both widths;
// the composite format's "{0}" shows the same text.
TEST(NumberTextTest, ExponentBoundaries) {
    struct Case {
        double value;
        const char* expected;
    };
    // Plain digits last up to 15 places, so 999999999999999 is written out and 1e15 becomes
    // "1E+15". At the small end 0.0001 stays plain and 0.00001 turns into "1E-05", with a
    // two-digit exponent. Negative zero keeps its sign.
    const std::vector<Case> doubles = {
        {999999999999999.0, "999999999999999"},
        {1e15, "1E+15"},
        {-1e15, "-1E+15"},
        {2e15, "2E+15"},
        {1.5e15, "1.5E+15"},
        {0.0001, "0.0001"},
        {0.00015, "0.00015"},
        {0.00001, "1E-05"},
        {0.000015, "1.5E-05"},
        {-0.0, "-0"},
        {0.0, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& c : doubles) {
        EXPECT_EQ(NumberText(c.value), c.expected) << c.expected;
        EXPECT_EQ(Format("{0}", c.value), c.expected) << c.expected;
    }
    // Floats must be formatted at their own width: 0.1f widened to double is about
    // 0.100000001490116, not "0.1".
    const std::vector<std::pair<float, const char*>> singles = {
        {1e15f, "1E+15"}, {1e14f, "100000000000000"}, {0.1f, "0.1"}, {1e-5f, "1E-05"}};
    for (const auto& [value, expected] : singles) {
        EXPECT_EQ(NumberText(value), expected) << expected;
        EXPECT_EQ(Format("{0}", value), expected) << expected;
    }
}

}  // namespace
}  // namespace Varnok::Text
