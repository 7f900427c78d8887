/*
 * Collects samples in metrics and hands the live metrics to a collector on a timer. The factory
 * keeps one metric per key; a count metric has a second timer of its own that turns its running
 * value into samples. Disposing a metric stops that timer and then takes the metric out of the
 * factory through OnRemoval, which locks metricsLocker_. For that reason no metric may be disposed
 * while that mutex is held.
 */
#include "core/services/Metrics.hpp"

#include "core/Exceptions.hpp"
#include "core/ObjectExtensions.hpp"

namespace Varnok::Services::Model {

ManualMetric::ManualMetric(std::string name, std::string units, Dimensions dimensions)
    : name_(std::move(name)), unit_(std::move(units)), dimensions_(std::move(dimensions)) {}

ManualMetric::~ManualMetric() { DisposeOnDestruction(); }

void ManualMetric::Sample(double value) {
    std::lock_guard<std::mutex> guard(locker);
    samples.push_back(value);
}

std::vector<double> ManualMetric::RetreiveSamples() {
    std::lock_guard<std::mutex> guard(locker);
    std::vector<double> result;
    // The swap hands over the whole buffer and leaves an empty one, so a concurrent Sample lands
    // either in this batch or in the next, never in both.
    result.swap(samples);
    return result;
}

void ManualMetric::DisposeManaged() {
    // Comes before OnRemoval, so a counter's timer is stopped by the time the factory forgets the
    // metric.
    ReleaseResources();
    if (OnRemoval) OnRemoval();
}

CountMetric::CountMetric(std::string name, std::string units, Dimensions dimensions, std::int32_t sampleFrequency,
                         bool autoFlush, IClock& clock)
    : ManualMetric(std::move(name), std::move(units), std::move(dimensions)), autoFlush_(autoFlush) {
    const Milliseconds period(sampleFrequency);
    timer_ = clock.StartTimer(period, period, [this] { OnCollectSample(); });
}

// Repeated here although the base destructor does the same: once that one runs, a virtual call
// reaches the empty base ReleaseResources and no longer the one that stops the timer.
CountMetric::~CountMetric() { DisposeOnDestruction(); }

void CountMetric::Increment(double value) {
    std::lock_guard<std::mutex> guard(locker);
    value_ += value;
}

void CountMetric::OnCollectSample() {
    std::lock_guard<std::mutex> guard(locker);
    // A sample is added each period, even without increments. With increments of 3, then 2, then
    // none, the samples are 3, 5, 5, or 3, 2, 0 with autoFlush_.
    samples.push_back(value_);
    if (autoFlush_) value_ = 0;
}

void CountMetric::ReleaseResources() {
    std::unique_ptr<ITimer> timer;
    {
        std::lock_guard<std::mutex> guard(timerLock_);
        // Taking the timer out under the lock gives it to one caller only; a later call finds null
        // and does nothing. Stop then runs without the lock.
        timer.swap(timer_);
    }
    if (timer) timer->Stop();
}

}  // namespace Varnok::Services::Model

namespace Varnok::Services {

using Model::CountMetric;
using Model::ManualMetric;

AutoFlushMetricsFactory::AutoFlushMetricsFactory(std::shared_ptr<IMetricCollector> collector, ILog& log,
                                                 std::int64_t flushFrequency, IClock& clock)
    : collector_(std::move(collector)), log_(log), clock_(clock) {
    const Milliseconds period(flushFrequency);
    timer_ = clock_.StartTimer(period, period, [this] { PublishMetrics(); });
}

AutoFlushMetricsFactory::~AutoFlushMetricsFactory() {
    // An exception leaving a destructor would end the program, so a failed Dispose is swallowed
    // here.
    try {
        Dispose();
    } catch (...) {
    }
}

std::string AutoFlushMetricsFactory::MetricKey(const std::string& name, const std::string& units,
                                               const Model::Dimensions& dimensions) {
    std::string key = name + "." + units;
    if (dimensions.empty()) return key;
    std::string folded;
    // Each pair goes in front of the text so far: "a-1", then "b-2,a-1", then "c-3,b-2,a-1".
    for (const auto& [k, v] : dimensions) folded = folded.empty() ? k + "-" + v : k + "-" + v + "," + folded;
    return key + ". " + folded;
}

std::shared_ptr<ManualMetric> AutoFlushMetricsFactory::CreateMetric(
    const std::string& key, const std::function<std::shared_ptr<ManualMetric>()>& make) {
    // Held across the lookup, make and the insertion, so two threads asking for one new key get
    // the same metric. make must not call back into the factory, as the mutex is not recursive.
    std::lock_guard<std::mutex> guard(metricsLocker_);
    auto it = metrics_.find(key);
    if (it == metrics_.end()) {
        auto metric = make();
        metric->OnRemoval = [this, key, raw = metric.get()] {
            std::lock_guard<std::mutex> removal(metricsLocker_);
            const auto found = metrics_.find(key);
            // The pointer comparison leaves the entry alone when the key holds a different metric
            // from the one being disposed.
            if (found != metrics_.end() && found->second.get() == raw) metrics_.erase(found);
        };
        it = metrics_.emplace(key, std::move(metric)).first;
    }
    return it->second;
}

std::shared_ptr<CountMetric> AutoFlushMetricsFactory::Counter(const std::string& name, const std::string& units,
                                                              const Model::Dimensions& dimensions,
                                                              std::int32_t sampleFrequency, bool autoFlush) {
    // sampleFrequency and autoFlush take effect only when the key is new; an existing counter
    // keeps the settings it was created with.
    auto metric = CreateMetric(MetricKey(name, units, dimensions), [&] {
        return std::make_shared<CountMetric>(name, units, dimensions, sampleFrequency, autoFlush, clock_);
    });
    auto counter = std::dynamic_pointer_cast<CountMetric>(metric);
    if (!counter) throw InvalidCastException();
    return counter;
}

std::shared_ptr<ManualMetric> AutoFlushMetricsFactory::Manual(const std::string& name, const std::string& units,
                                                              const Model::Dimensions& dimensions) {
    // Counters share the same map, so a key first used by Counter gives that counter back here.
    return CreateMetric(MetricKey(name, units, dimensions),
                        [&] { return std::make_shared<ManualMetric>(name, units, dimensions); });
}

void AutoFlushMetricsFactory::PublishMetrics() {
    try {
        std::vector<std::shared_ptr<ManualMetric>> snapshot;
        {
            // Only the copying is locked; the collector runs afterwards and may create or dispose
            // metrics without a deadlock.
            std::lock_guard<std::mutex> guard(metricsLocker_);
            for (const auto& [key, metric] : metrics_) snapshot.push_back(metric);
        }
        if (snapshot.empty()) return;
        log_.Debug("Publishing {0} metrics to collector", snapshot.size());
        collector_->PutMetrics(snapshot);
    } catch (const std::exception& ex) {
        // A failed round is logged and goes no further, so the timer's thread does not see the
        // exception.
        log_.Error("Unable to publish metrics", ex);
    }
}

void AutoFlushMetricsFactory::Dispose() {
    // Lets the first call through and turns later ones away, including the destructor's after an
    // explicit Dispose.
    if (disposed_.exchange(true)) return;
    std::unique_ptr<ITimer> timer;
    {
        std::lock_guard<std::mutex> guard(timerLock_);
        timer.swap(timer_);
    }
    if (timer) timer->Stop();
    std::vector<std::shared_ptr<ManualMetric>> snapshot;
    {
        std::lock_guard<std::mutex> guard(metricsLocker_);
        for (const auto& [key, metric] : metrics_) snapshot.push_back(metric);
    }
    // Runs outside metricsLocker_ because each disposal locks it to erase its own entry. The
    // snapshot keeps the metric alive while that entry goes.
    for (const auto& metric : snapshot) ObjectExtensions::SafeDispose(metric.get());
}

}  // namespace Varnok::Services
