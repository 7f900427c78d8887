#pragma once
// The embedded queue: every send's records appended in order to a spool
// file, one JSON line per record ("Queue", "Data", "PartitionKey", "HaskKey").
#include <filesystem>

#include "devicedata/local/AppendFile.hpp"
#include "devicedata/sending/QueueRecord.hpp"

namespace Varnok::Devices::Local {

class SpoolQueueSender final : public IQueueSender {
public:
    explicit SpoolQueueSender(std::filesystem::path spoolFile) : file_(std::move(spoolFile)) {}

    // A single text message is spooled as a record with that data.
    std::future<void> SendAsync(const std::optional<std::string>& queueNames, const std::string& message) override;
    std::future<void> SendAsync(const std::optional<std::string>& queueNames,
                                const std::vector<QueueRecord>& records) override;

    // The spooled records in order, with the queue each went to.
    std::vector<std::pair<std::optional<std::string>, QueueRecord>> Spooled() const;

private:
    AppendFile file_;
};

}  // namespace Varnok::Devices::Local
