// Random read sequences through the flow calculator: no failure, and every
// flow's counts within what the reads allow.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/services/FixedTimeProvider.hpp"
#include "core/services/InlineSettingsProvider.hpp"
#include "core/text/DateText.hpp"
#include "devicedata/flows/DeviceFlowCalculator.hpp"
#include "support/core/RecordingLog.hpp"
#include "support/core/Utc.hpp"

using namespace Varnok;
using namespace Varnok::Devices;
using namespace Varnok::Devices::Messages;

namespace {

// How the values move from one read to the next. The RollOver step takes a remainder by the dial
// modulus, so a RollOver scenario must set Dials: without them the modulus is zero and the
// remainder is undefined.
enum class Shape { Monotonic, RollOver, Gaps, NearLimits };

struct Scenario {
    Shape Kind;
    // When set, readings wrap at ten to this power, so 4 dials run from 0 to 9999. When empty,
    // readings do not wrap.
    std::optional<std::int32_t> Dials;
    bool DisableTimeFitting;
};

// Held in 64 bits, so a step may pass the 32-bit range before the value is clamped back into it.
constexpr std::int64_t Min32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t Max32 = std::numeric_limits<std::int32_t>::max();

// Builds a device entry and 60 reads from one seed, runs Populate and checks the flows it appends.
// The order of the draws is part of the sequence: adding or moving one changes what follows for
// each seed. A failed ASSERT leaves this function only, so the caller goes on with the next seed.
void RunScenario(const Scenario& scenario, std::uint32_t seed) {
    std::mt19937 random(seed);
    // Both bounds are inclusive, so between(0, 3) == 0 holds about one time in four.
    auto between = [&](std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    };
    const Services::FixedTimeProvider time(Testing::Utc(2024, 6, 1));
    Testing::RecordingLog log;
    Services::InlineSettingsProvider settings;
    settings.Add("VNK.DeviceFlowCalculator.DisableTimeFitting", scenario.DisableTimeFitting);
    Model::DeviceEntry entry(Model::DeviceTechnology::Pelagon, Model::DeviceType::Endpoint, "1");
    entry.SetText("AggregationPeriod", between(0, 3) == 0 ? "900" : "3600");
    if (scenario.Dials) entry.SetText("dials", std::to_string(*scenario.Dials));
    // Zero stands for "no dials" in the tests of modulus below.
    const std::int64_t modulus = scenario.Dials ? PowerOfTen(*scenario.Dials) : 0;

    std::int64_t value = scenario.Kind == Shape::NearLimits ? Max32 - between(0, 5000) : between(0, 1000);
    if (modulus) value %= modulus;
    DateTime date = Testing::Utc(2024, 1, 1).AddSeconds(static_cast<double>(between(0, 86400)));
    std::int64_t low = value, high = value;
    // About half the runs start with a stored earlier read. The low and high bounds include this
    // first value either way, so a flow that starts from it stays within them.
    if (between(0, 1) == 1) {
        entry.SetText("LastRead", std::to_string(value));
        entry.SetText("LastReadDateTime", Text::FullRoundTripDateText(date));
    }

    auto message = std::make_shared<DeviceReads>();
    for (int i = 0; i < 60; ++i) {
        // About one read in eleven repeats the date of the read before it.
        std::int64_t seconds = between(0, 10) == 0 ? 0 : between(60, 3 * 3600);
        if (scenario.Kind == Shape::Gaps && between(0, 3) == 0) seconds += between(86400, 20 * 86400);
        date = date.AddSeconds(static_cast<double>(seconds));
        switch (scenario.Kind) {
            case Shape::Monotonic: value += between(0, 500); break;
            case Shape::RollOver:
                // Adding nearly a full modulus amounts to a small step back. With modulus 10000,
                // 5000 + 10 + 9970 is 14980, which wraps to 4980.
                value =
                    (value + between(0, modulus / 3) + (between(0, 5) == 0 ? modulus - between(0, 50) : 0)) % modulus;
                break;
            case Shape::Gaps: value += between(-20, 5000); break;
            case Shape::NearLimits:
                value = between(0, 2) == 0 ? Min32 + between(0, 5000) : Max32 - between(0, 5000);
                break;
        }
        // The remainder of a negative value is negative, so the modulus is added and the remainder
        // taken again. With 10 dials, -2147483643 becomes 7852516357, which the clamp then cuts to
        // 2147483647.
        if (modulus) value = ((value % modulus) + modulus) % modulus;
        value = std::clamp(value, Min32, Max32);
        low = std::min(low, value);
        high = std::max(high, value);
        Read read;
        read.date = date;
        read.value = std::to_string(value);
        const auto kind = between(0, 9);
        read.type = kind == 0 ? "M" : kind == 1 ? "I" : "F";
        read.status = between(0, 15) == 0 ? "EndpointTamper" : "";
        message->reads->push_back(read);
    }
    // Some batches arrive out of order.
    if (between(0, 2) == 0) std::shuffle(message->reads->begin(), message->reads->end(), random);
    DeviceMessageBatch batch(time);
    batch.messages.push_back(message);

    DeviceFlowCalculator calculator(log, settings);
    ASSERT_NO_THROW(calculator.Populate(entry, batch, time)) << seed;
    // With dials the bounds are the whole dial range, since counts may wrap. Without them a count
    // must lie between the lowest and highest value generated.
    const std::int64_t floor = modulus ? 0 : low;
    const std::int64_t ceiling = modulus ? modulus - 1 : high;
    std::size_t count = 0;
    // Message 0 is the batch of reads put in above; what follows it was added by Populate.
    for (std::size_t m = 1; m < batch.messages.size(); ++m) {
        const auto flows = std::dynamic_pointer_cast<DeviceFlows>(batch.messages[m]);
        ASSERT_TRUE(flows && flows->flows && flows->flows->size() <= DeviceFlowCalculator::FlowsPerMessage);
        for (const auto& flow : *flows->flows) {
            ++count;
            EXPECT_GE(flow.total_pulse_count, floor) << "seed " << seed;
            EXPECT_LE(flow.total_pulse_count, ceiling) << "seed " << seed;
            if (flow.start_pulse_count) {
                EXPECT_GE(*flow.start_pulse_count, floor) << "seed " << seed;
                EXPECT_LE(*flow.start_pulse_count, ceiling) << "seed " << seed;
            }
            // The start may lie up to one second after the read date.
            if (flow.from_date) {
                EXPECT_LE(*flow.from_date, flow.date_read.AddSeconds(1)) << "seed " << seed;
            }
        }
    }
    if (count > 0) {
        EXPECT_TRUE(entry["LastRead"].has_value());
    }
}

}  // namespace

TEST(FlowProperty, RandomReadSequencesStayWithinTheirRange) {
    const Scenario scenarios[] = {
        {Shape::Monotonic, std::nullopt, false},
        {Shape::Monotonic, std::nullopt, true},
        {Shape::RollOver, 4, false},
        {Shape::RollOver, 6, true},
        {Shape::RollOver, 9, false},
        {Shape::Gaps, std::nullopt, false},
        {Shape::Gaps, std::nullopt, true},
        {Shape::NearLimits, std::nullopt, false},
        {Shape::NearLimits, std::nullopt, true},
        {Shape::NearLimits, 10, false},
    };
    // Scenarios of the same shape get the same engine seed: seed 1 with Gaps, whose value is 2,
    // gives 7921. The Gaps pair, which differs only in DisableTimeFitting, therefore sees
    // identical reads.
    for (const auto& scenario : scenarios)
        for (std::uint32_t seed = 1; seed <= 40; ++seed)
            RunScenario(scenario, seed * 7919 + static_cast<int>(scenario.Kind));
}
