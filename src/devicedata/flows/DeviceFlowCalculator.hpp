#pragma once
// Turns consecutive register reads of one device into flow records, estimating
// per-period flows across gaps, and remembers the last accepted read in the
// device entry so the next batch continues from it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/DateTime.hpp"
#include "core/services/ILog.hpp"
#include "core/services/ISettingsProvider.hpp"
#include "core/services/ITimeProvider.hpp"
#include "devicedata/flows/ReadDeltaCalculator.hpp"
#include "devicedata/identity/DeviceEntry.hpp"
#include "devicedata/messages/DeviceMessageBatch.hpp"
#include "devicedata/messages/ReadMessages.hpp"

namespace Varnok::Devices {

class DeviceFlowCalculator {
public:
    // A working copy of one read.
    struct InternalRead {
        Messages::Read read;
        std::int32_t yearsPriorToAccept = 0;
        bool acceptTampers = false;
        std::int32_t value = 0;
        bool valueValid = false;

        InternalRead(Messages::Read read, std::int32_t yearsPriorToAccept);
        // read.date in UTC.
        DateTime date() const { return date_; }
        const std::optional<std::string>& type() const { return read.type; }
        bool CanCalculateFlow(const std::optional<InternalRead>& previous, DateTime utcNow) const;

    private:
        DateTime date_;
    };

    static constexpr std::size_t FlowsPerMessage = 24;

    DeviceFlowCalculator(Varnok::Services::ILog& log, Varnok::Services::ISettingsProvider& settings);

    std::int32_t YearsPriorToAccept() const { return yearsPriorToAccept; }
    bool DisableTimeFitting() const { return disableTimeFitting; }

    // "Now" is the system's UTC time, or that of `time`.
    void Populate(Model::DeviceEntry& entry, Messages::DeviceMessageBatch& batch);
    void Populate(Model::DeviceEntry& entry, Messages::DeviceMessageBatch& batch,
                  const Varnok::Services::ITimeProvider& time);

    std::optional<InternalRead> GetPreviousRead(const Model::DeviceEntry& entry) const;
    void UpdateLastRead(const InternalRead& previousRead, Model::DeviceEntry& entry) const;
    // A read without status gets the empty text, in the batch too.
    InternalRead CreateInternalRead(const Model::DeviceEntry& entry, Messages::Read& item) const;
    void GenerateEstiamtes(const InternalRead& previousRead, const InternalRead& read, std::int64_t pulseDelta,
                           std::int32_t aggPeriod, std::optional<std::int32_t> dials,
                           std::vector<Messages::Flow>& flows) const;
    void GenerateTimeFittedEstimates(const InternalRead& previousRead, const InternalRead& read,
                                     std::int64_t pulseDelta, std::int32_t aggPeriod, std::optional<std::int32_t> dials,
                                     double runningTimeDelta, DateTime nextReadDate,
                                     const ReadDeltaCalculator& deltaCalculator,
                                     std::vector<Messages::Flow>& flows) const;
    // Computed in 64 bits. With dials, a value below zero wraps to the register's top as a count past it wraps
    // to its bottom.
    static std::int64_t RunningReadValue(std::int64_t readValue, std::optional<std::int32_t> dials);
    static std::int64_t CalculateLegacyPulseCount(std::int64_t start, std::int64_t delta,
                                                  std::optional<std::int32_t> dials);

private:
    Varnok::Services::ILog& log;
    std::int32_t yearsPriorToAccept = 3;
    bool disableTimeFitting = false;
};

}  // namespace Varnok::Devices
