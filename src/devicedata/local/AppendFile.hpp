#pragma once
// Appends whole blocks of lines to one file, each block in one write forced to
// disk, so that lines of concurrent callers never interleave and a block that
// was answered as written survives a crash.
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace Varnok::Devices::Local {

class AppendFile {
public:
    explicit AppendFile(std::filesystem::path path) : path_(std::move(path)) {}
    const std::filesystem::path& Path() const { return path_; }

    // Each line is written followed by "\n"; fails with IOException.
    void Append(const std::vector<std::string>& lines);
    // Every complete line of the file; none when the file does not exist yet.
    std::vector<std::string> Lines() const;

private:
    std::filesystem::path path_;
    mutable std::mutex mutex_;
};

}  // namespace Varnok::Devices::Local
