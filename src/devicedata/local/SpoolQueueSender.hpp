#pragma once
// The embedded queue: every send's records appended in order to a spool
// file, one JSON line per record ("Queue", "Data", "PartitionKey", "HaskKey").
#include <filesystem>

#include "devicedata/local/AppendFile.hpp"
#include "devicedata/sending/QueueRecord.hpp"

namespace Varnok::Devices::Local {

class SpoolQueueSender final : public IQueueSender {
public:
    // `log` (none: nothing is logged) hears of damaged lines the reading skips.
    explicit SpoolQueueSender(std::filesystem::path spoolFile, std::shared_ptr<Varnok::Services::ILog> log = nullptr)
        : file_(std::move(spoolFile), std::move(log)) {}

    // A single text message is spooled as a record with that data.
    std::future<void> SendAsync(const std::optional<std::string>& queueNames, const std::string& message) override;
    std::future<void> SendAsync(const std::optional<std::string>& queueNames,
                                const std::vector<QueueRecord>& records) override;

    // The spooled records in order, with the queue each went to; a line that a
    // crash cut short is skipped.
    std::vector<std::pair<std::optional<std::string>, QueueRecord>> Spooled() const;

private:
    AppendFile file_;
};

}  // namespace Varnok::Devices::Local
