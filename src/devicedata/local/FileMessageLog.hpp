#pragma once
// The embedded message log: one JSON line per entry, appended to a file.
#include <filesystem>

#include "devicedata/local/AppendFile.hpp"
#include "devicedata/log/MessageLogEntry.hpp"

namespace Varnok::Devices::Local {

class FileMessageLog final : public IMessageLog {
public:
    // `log` (none: nothing is logged) hears of damaged lines the reading skips.
    explicit FileMessageLog(std::filesystem::path file, std::shared_ptr<Varnok::Services::ILog> log = nullptr)
        : file_(std::move(file), std::move(log)) {}

    std::future<void> LogAsync(const Model::MessageLogEntry& entry) override;
    // Entries of `key` whose time lies between the two (both included), in log order.
    std::future<Model::MessageLogEntryCollection> GetLogEntriesAsync(const std::string& key, const DateTime& fromTime,
                                                                     const DateTime& toTime) override;

private:
    AppendFile file_;
};

}  // namespace Varnok::Devices::Local
