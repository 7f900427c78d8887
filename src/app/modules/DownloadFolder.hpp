#pragma once
// The connector's download-folder methods: choosing the folder through the
// front end's picker, writing a download into it, and listing the
// installation folder. The picker and the downloads run on the UI thread.
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/host/ModuleBuilder.hpp"
#include "app/modules/ModuleServices.hpp"

namespace Varnok::Ostrel::Modules {

class DownloadFolder {
public:
    template <class T>
    using Yield = std::function<void(std::optional<T> value, std::exception_ptr failure)>;

    DownloadFolder() = delete;

    static void PickDownloadDirectory(ModuleServices& services, Host::PromisePtr promise);
    static void DownloadData(ModuleServices& services, const std::optional<std::string>& name,
                             const std::optional<std::string>& data, Host::PromisePtr promise);
    static void BrowseFiles(ModuleServices& services, Host::PromisePtr promise);

    // The stored token, else the token of a folder the user picks, else none;
    // `yield` runs on the UI thread.
    static void GetDownloadsFolderToken(ModuleServices& services, Yield<std::string> yield);
    // The folder of that token, stored in the settings file before `yield`
    // runs (a folder that cannot be stored is a failure); none when cancelled.
    static void GetDownloadsFolder(ModuleServices& services, Yield<std::filesystem::path> yield);

    // {"downloadFolderToken", "downloadFolderPath", "downloadFolderName"}.
    static JsValue FolderSettings();
    // "DI-115" unless a download folder has been picked.
    static void CheckPicked();
};

}  // namespace Varnok::Ostrel::Modules
