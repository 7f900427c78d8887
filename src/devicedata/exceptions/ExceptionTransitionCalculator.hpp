#pragma once
// Walks the new reads of one device in time order and tells the back end when
// each exception (a status flag of a read) began, ended, or began and ended
// within the batch, and what the latest state is. The active exceptions and
// their start times are kept in the device entry between batches.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/devices/ReadStatus.hpp"
#include "core/services/ITimeProvider.hpp"
#include "devicedata/identity/DeviceEntry.hpp"
#include "devicedata/messages/DeviceMessageBatch.hpp"

namespace Varnok::Devices {

class ExceptionTransitionCalculator {
public:
    // Replace a latest-exception message already in the batch by one computed from the reads.
    bool OverrideLatestException = false;

    ExceptionTransitionCalculator() = default;

    // "Now" is the system's UTC time, or that of `time`.
    void Populate(Model::DeviceEntry& entry, Messages::DeviceMessageBatch& batch) const;
    void Populate(Model::DeviceEntry& entry, Messages::DeviceMessageBatch& batch,
                  const Varnok::Services::ITimeProvider& time) const;

    // The names of a status text split at "|", without "NoStatus" and empty pieces; duplicates kept.
    static std::vector<std::string> ConvertStatusToExceptions(std::string_view exceptions);
    // The flag of an older exception name, else of a flag name (without regard to case) or number.
    static std::optional<Model::ReadStatus> TranslateLegacyStatus(std::string_view value);
};

}  // namespace Varnok::Devices
