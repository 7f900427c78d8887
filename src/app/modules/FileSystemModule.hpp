#pragma once
// "FileSystemModule": plain text files of the download folder for the front
// end. No fake data, no coded errors: failures reject with their message.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/host/ModuleBuilder.hpp"
#include "app/modules/ModuleServices.hpp"

namespace Varnok::Ostrel::Modules {

class FileSystemModule {
public:
    static constexpr const char* NoFolder = "Download directory not set";
    // The most readFile reads of one file: the answer holds the text twice
    // over and more, escaped, on its way out.
    static constexpr std::size_t MaxReadBytes = 16 * 1024 * 1024;

    explicit FileSystemModule(ModuleServices& services);

    // The whole text of `name`: a plain name or a relative path that stays
    // inside the folder; a leading byte-order mark is not part of the text.
    // A link at any step of the path, a FIFO or anything but a regular
    // file, and a file longer than MaxReadBytes, are refused.
    void ReadFile(const std::optional<std::string>& name, Host::PromisePtr promise);
    // Replaces `name` (a plain name) with the byte-order mark and `contents`,
    // atomically; answers "success".
    void WriteFile(const std::optional<std::string>& name, const std::optional<std::string>& contents,
                   Host::PromisePtr promise);
    // {"files": [...], "folders": [...]}, indented.
    void GetFileList(Host::PromisePtr promise);
    // The folder's path, or "Folder not set".
    void GetExternalStorageDirectory(Host::PromisePtr promise);

private:
    ModuleServices& services_;
};

}  // namespace Varnok::Ostrel::Modules
