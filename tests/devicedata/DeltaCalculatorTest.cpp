#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "devicedata/flows/DeviceFlowCalculator.hpp"
#include "devicedata/flows/ReadDeltaCalculator.hpp"

using namespace Varnok::Devices;

namespace {

struct DeltaCase {
    std::optional<std::int32_t> Interval;
    std::optional<std::int32_t> Dials;
    std::int32_t Previous;
    std::int32_t Current;
    std::string Type;
    std::int64_t Expected;
};

constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();

}  // namespace

TEST(ReadDelta, CandidatesRollOverAndLimits) {
    const DeltaCase cases[] = {
        // "M": 4 digits at least, the nearest of straight, forwards and backwards roll-over.
        {std::nullopt, std::nullopt, 9990, 12, "M", 22},
        {std::nullopt, std::nullopt, 12, 9990, "M", -22},
        {std::nullopt, std::nullopt, 100, 150, "M", 50},
        // A tie keeps the earlier candidate: 5000 straight against -5000 rolled back.
        {std::nullopt, std::nullopt, 0, 5000, "M", 5000},
        // Digits capped at 9 whatever the dials.
        {std::nullopt, 4, 999999990, 5, "M", 15},
        {std::nullopt, std::nullopt, 1999999990, 5, "M", -999999985},
        // Dials without clamping.
        {std::nullopt, 2, 95, 3, "F", 8},
        {std::nullopt, 6, 999990, 4, "F", 14},
        // Neither: a step back is no flow; with an interval, more than three periods is no flow.
        {std::nullopt, std::nullopt, 5, 3, "F", 0},
        {10, std::nullopt, 5, 3, "F", -2},
        {10, std::nullopt, 0, 31, "F", 0},
        {10, std::nullopt, 0, 30, "F", 30},
        // Wide registers and sums beyond 32 bits stay exact.
        {std::nullopt, 10, 2000000000, 100, "F", -1999999900},
        {std::nullopt, 19, 1, 3, "F", 2},
        {std::nullopt, std::nullopt, Min32, Max32, "F", 4294967295LL},
    };
    for (const auto& c : cases) {
        const ReadDeltaCalculator calculator(c.Interval, c.Dials);
        EXPECT_EQ(calculator.CalculateDelta(c.Previous, c.Current, c.Type), c.Expected)
            << c.Previous << " -> " << c.Current << " " << c.Type;
    }
}

TEST(ReadDelta, RunningValueAndLegacyCountWrapWithTheRegister) {
    EXPECT_EQ(DeviceFlowCalculator::RunningReadValue(12345, std::nullopt), 12345);
    EXPECT_EQ(DeviceFlowCalculator::RunningReadValue(12345, 4), 2345);
    EXPECT_EQ(DeviceFlowCalculator::RunningReadValue(9999, 4), 9999);
    EXPECT_EQ(DeviceFlowCalculator::RunningReadValue(-7, 4), 9993);
    EXPECT_EQ(DeviceFlowCalculator::RunningReadValue(12000000000LL, 10), 2000000000);
    EXPECT_EQ(DeviceFlowCalculator::RunningReadValue(5000000000LL, 10), 5000000000LL);

    EXPECT_EQ(DeviceFlowCalculator::CalculateLegacyPulseCount(Max32 - 647, 1000, std::nullopt), 2147484000LL);
    EXPECT_EQ(DeviceFlowCalculator::CalculateLegacyPulseCount(9990, 30, 4), 20);
    EXPECT_EQ(DeviceFlowCalculator::CalculateLegacyPulseCount(5, -15, 4), 9990);
    EXPECT_EQ(DeviceFlowCalculator::CalculateLegacyPulseCount(5, 10, 4), 15);
    EXPECT_EQ(DeviceFlowCalculator::CalculateLegacyPulseCount(2000000000, 2000000000, 10), 4000000000LL);
}
