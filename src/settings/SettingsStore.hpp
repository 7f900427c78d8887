#pragma once
// Where the settings file lives and the one writer that puts it there. Saves
// are queued on a single background thread and each replaces the file
// atomically (a temporary file in the same folder, flushed, then renamed), so
// two saves never interleave and a reader never meets a half-written file.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace Varnok::Ostrel::Models {

class SettingsStore {
public:
    using Diagnostics = std::function<void(std::string_view line)>;

    SettingsStore() = delete;

    // The application's local folder (created when missing; temporary files
    // that killed saves left there are removed) and where the store reports
    // what went wrong (standard error when none is given).
    static void Configure(std::filesystem::path localFolder, Diagnostics diagnostics = nullptr);
    static std::filesystem::path LocalFolder();
    static void Report(std::string_view line);

    // Queues `text` for the named file of the local folder and returns.
    static void Write(const std::string& fileName, std::string text);
    // Queues `text` as Write does and returns once it is in the file; fails
    // with IOException when it cannot be written.
    static void WriteAndWait(const std::string& fileName, std::string text);
    // Until every queued write has finished.
    static void Flush();

    // Writes `text` to `path` atomically and durably now, on the calling
    // thread, keeping the file's permissions; fails with IOException, also
    // when the file is read-only. The temporary file is removed on failure.
    static void WriteAtomically(const std::filesystem::path& path, std::string_view text);
    // Moves an unusable file out of the way under a new name beside it
    // ("<name>.unreadable", then ".2" up to MostKeptAside), never in the place
    // of a file, and returns that name; IOException when every one is taken.
    static constexpr int MostKeptAside = 100;
    static std::filesystem::path KeepAside(const std::filesystem::path& path);
};

}  // namespace Varnok::Ostrel::Models
