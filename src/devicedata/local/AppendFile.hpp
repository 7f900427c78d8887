#pragma once
// Appends whole blocks of lines to one file, each block in one write forced to
// disk, so that lines of concurrent callers never interleave and a block that
// was answered as written survives a crash.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/services/ILog.hpp"

namespace Varnok::Devices::Local {

class AppendFile {
public:
    // `log` (none: nothing is logged) hears of damaged lines.
    explicit AppendFile(std::filesystem::path path, std::shared_ptr<Varnok::Services::ILog> log = nullptr);
    const std::filesystem::path& Path() const { return path_; }

    // Each line is written followed by "\n"; fails with IOException. A last
    // line that a crash left without its end is ended first, so the block
    // never runs on from it.
    void Append(const std::vector<std::string>& lines);
    // Every complete line that is a JSON object, in order. Any other line is
    // the remains of a write cut short: it is skipped and logged the first
    // time it is read.
    std::vector<nlohmann::ordered_json> Objects() const;

private:
    // Every complete line of the file; none when the file does not exist yet.
    std::vector<std::string> ReadLines() const;

    std::filesystem::path path_;
    std::shared_ptr<Varnok::Services::ILog> log_;
    mutable std::mutex mutex_;
    // Lines before this one have been checked and their damage logged.
    mutable std::size_t checkedLines_ = 0;
};

}  // namespace Varnok::Devices::Local
