#pragma once
// Named series of numeric samples with a unit and dimensions, kept by a
// factory that hands every live series to a collector on a fixed period. A
// count metric turns its running value into one sample per sampling period.
// Timers run on the clock the owner passes; the clock must outlive them.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/BaseDisposable.hpp"
#include "core/services/Clock.hpp"
#include "core/services/ILog.hpp"

namespace Varnok::Services::Model {

// Dimensions in the order the key lists them (a map's own order).
using Dimensions = std::map<std::string, std::string>;

class ManualMetric : public BaseDisposable {
public:
    ManualMetric(std::string name, std::string units, Dimensions dimensions);
    ~ManualMetric() override;

    void Sample(double value);
    // The samples so far, oldest first; the list is emptied.
    std::vector<double> RetreiveSamples();

    const std::string& Name() const { return name_; }
    const std::string& Unit() const { return unit_; }
    const Dimensions& GetDimensions() const { return dimensions_; }
    bool IsDisposed() const { return Disposed(); }

    // Run once when the metric is disposed (the factory forgets it).
    std::function<void()> OnRemoval;

protected:
    // What a metric kind releases before it is removed.
    virtual void ReleaseResources() {}

    std::vector<double> samples;
    std::mutex locker;

private:
    void DisposeManaged() final;

    std::string name_;
    std::string unit_;
    Dimensions dimensions_;
};

class CountMetric final : public ManualMetric {
public:
    CountMetric(std::string name, std::string units, Dimensions dimensions, std::int32_t sampleFrequency,
                bool autoFlush, IClock& clock);
    ~CountMetric() override;

    void Increment(double value = 1.0);
    void Decrement(double value = 1.0) { Increment(value * -1.0); }

private:
    void OnCollectSample();
    void ReleaseResources() override;

    double value_ = 0;
    bool autoFlush_;
    std::mutex timerLock_;
    std::unique_ptr<ITimer> timer_;
};

}  // namespace Varnok::Services::Model

namespace Varnok::Services {

class IMetricCollector {
public:
    virtual ~IMetricCollector() = default;
    virtual void PutMetric(const std::shared_ptr<Model::ManualMetric>& metric) = 0;
    virtual void PutMetrics(const std::vector<std::shared_ptr<Model::ManualMetric>>& metrics) = 0;
};

// The collector that discards everything (so spelled).
class EmptyMetericsCollector final : public IMetricCollector {
public:
    void PutMetric(const std::shared_ptr<Model::ManualMetric>&) override {}
    void PutMetrics(const std::vector<std::shared_ptr<Model::ManualMetric>>&) override {}
};

class IMetricsFactory : public IDisposable {
public:
    virtual std::shared_ptr<Model::CountMetric> Counter(const std::string& name, const std::string& units,
                                                        const Model::Dimensions& dimensions,
                                                        std::int32_t sampleFrequency, bool autoFlush = false) = 0;
    virtual std::shared_ptr<Model::ManualMetric> Manual(const std::string& name, const std::string& units,
                                                        const Model::Dimensions& dimensions) = 0;
};

class AutoFlushMetricsFactory final : public IMetricsFactory {
public:
    AutoFlushMetricsFactory(std::shared_ptr<IMetricCollector> collector, ILog& log, std::int64_t flushFrequency,
                            IClock& clock = SystemClock::Instance());
    ~AutoFlushMetricsFactory() override;

    // The same key gives the same metric while it lives. Fails with an
    // invalid-cast error when the key holds a plain metric.
    std::shared_ptr<Model::CountMetric> Counter(const std::string& name, const std::string& units,
                                                const Model::Dimensions& dimensions, std::int32_t sampleFrequency,
                                                bool autoFlush = false) override;
    std::shared_ptr<Model::ManualMetric> Manual(const std::string& name, const std::string& units,
                                                const Model::Dimensions& dimensions) override;
    // Stops publishing and disposes every metric; unpublished samples are not published.
    void Dispose() override;

    // name + "." + units, then ". " and the dimensions as key-value, the
    // later ones first: "name.units. b-2,a-1".
    static std::string MetricKey(const std::string& name, const std::string& units,
                                 const Model::Dimensions& dimensions);

private:
    std::shared_ptr<Model::ManualMetric> CreateMetric(
        const std::string& key, const std::function<std::shared_ptr<Model::ManualMetric>()>& make);
    void PublishMetrics();

    std::shared_ptr<IMetricCollector> collector_;
    ILog& log_;
    IClock& clock_;
    std::mutex metricsLocker_;
    std::unordered_map<std::string, std::shared_ptr<Model::ManualMetric>> metrics_;
    std::mutex timerLock_;
    std::unique_ptr<ITimer> timer_;
    std::atomic<bool> disposed_{false};
};

}  // namespace Varnok::Services
