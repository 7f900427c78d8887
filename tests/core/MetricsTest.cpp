/*
 * Tests the metric key format, the sampling of counters and the factory that caches metrics and
 * publishes them on a timer. Time comes from a ManualClock, so samples and publishing rounds
 * happen exactly when a test advances it. The factory hands its metrics to a collector and reports
 * to a log, and the tests read both afterwards to see what each round did.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "../support/core/ManualClock.hpp"
#include "../support/core/RecordingLog.hpp"
#include "core/Exceptions.hpp"
#include "core/services/Metrics.hpp"

using namespace Varnok;
using namespace Varnok::Services;
using Model::CountMetric;
using Model::Dimensions;
using Testing::ManualClock;
using Testing::RecordingLog;

namespace {

class Collector final : public IMetricCollector {
public:
    void PutMetric(const std::shared_ptr<Model::ManualMetric>&) override {}
    void PutMetrics(const std::vector<std::shared_ptr<Model::ManualMetric>>& metrics) override {
        // Throws before the size is recorded, so calls counts successful deliveries and a failed
        // round leaves no entry.
        if (fail) throw std::runtime_error("collector down");
        calls.push_back(metrics.size());
    }
    bool fail = false;
    std::vector<std::size_t> calls;
};

}  // namespace

TEST(MetricsTest, KeyFoldsDimensionsLaterFirst) {
    // Each later dimension goes in front of the earlier ones, giving "b-2,a-1". Without dimensions
    // the dot and space after the units are left out too.
    EXPECT_EQ(AutoFlushMetricsFactory::MetricKey("name", "units", {{"a", "1"}, {"b", "2"}}), "name.units. b-2,a-1");
    EXPECT_EQ(AutoFlushMetricsFactory::MetricKey("name", "units", {}), "name.units");
}

TEST(MetricsTest, CountMetricSamplesPerPeriodWithAndWithoutAutoFlush) {
    ManualClock clock;
    CountMetric flushing("c", "n", {}, 100, true, clock);
    CountMetric running("c", "n", {}, 100, false, clock);
    flushing.Increment(3);
    running.Increment(3);
    // 300 ms at a period of 100 ms yields three samples. With auto flush the count restarts after
    // a sample (3, 0, 0); without it the running total repeats (3, 3, 3).
    clock.Advance(300);
    EXPECT_EQ(flushing.RetreiveSamples(), (std::vector<double>{3, 0, 0}));
    EXPECT_EQ(running.RetreiveSamples(), (std::vector<double>{3, 3, 3}));
    // Reading samples drains them, so a second read with no time passed is empty.
    EXPECT_TRUE(running.RetreiveSamples().empty());
    // The total survived the drain: 3 - 1 = 2 is what the next period samples.
    running.Decrement();
    clock.Advance(100);
    EXPECT_EQ(running.RetreiveSamples(), (std::vector<double>{2}));
}

TEST(MetricsTest, FactoryKeepsOneMetricPerKeyUntilDisposed) {
    ManualClock clock;
    RecordingLog log;
    AutoFlushMetricsFactory factory(std::make_shared<EmptyMetericsCollector>(), log, 1000, clock);
    const Dimensions dims{{"port", "1"}};
    auto first = factory.Counter("errors", "count", dims, 100);
    EXPECT_EQ(factory.Counter("errors", "count", dims, 100), first);
    // A counter also serves as a manual metric, so the same key answers the same object. The
    // reverse fails below, where a plain manual metric is asked for as a counter.
    EXPECT_EQ(factory.Manual("errors", "count", dims), first);
    factory.Manual("plain", "x", {});
    EXPECT_THROW(factory.Counter("plain", "x", {}, 100), InvalidCastException);
    first->Dispose();
    EXPECT_TRUE(first->IsDisposed());
    // Disposal frees the key, so the same request now builds a new counter.
    EXPECT_NE(factory.Counter("errors", "count", dims, 100), first);
    factory.Dispose();
    EXPECT_EQ(clock.ActiveTimers(), 0u);
}

TEST(MetricsTest, PublishingLogsAndSurvivesACollectorFailure) {
    ManualClock clock;
    RecordingLog log;
    auto collector = std::make_shared<Collector>();
    AutoFlushMetricsFactory factory(collector, log, 1000, clock);
    // A round with no metrics neither calls the collector nor writes to the log.
    clock.Advance(1000);
    EXPECT_TRUE(collector->calls.empty());
    EXPECT_TRUE(log.Entries().empty());
    factory.Manual("a", "u", {});
    factory.Manual("b", "u", {});
    clock.Advance(1000);
    EXPECT_EQ(collector->calls, std::vector<std::size_t>{2});
    EXPECT_EQ(log.DebugLines(), std::vector<std::string>{"Publishing 2 metrics to collector"});
    collector->fail = true;
    // The collector throws during this round. The timer must keep running, so the following round
    // delivers again and makes the second entry in calls.
    clock.Advance(1000);
    collector->fail = false;
    clock.Advance(1000);
    EXPECT_EQ(collector->calls.size(), 2u);
    const auto errors = log.Lines(Model::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Unable to publish metrics");
}
