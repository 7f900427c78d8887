#include "app/services/FolderListing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/io/FileDescriptor.hpp"

namespace Varnok::Ostrel::HostServices {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const fs::path& folder, int error) {
    throw IOException(fmt::format("Unable to list '{}': {}", IO::Shown(folder), std::strerror(error)));
}

// The entries of the open folder `fd` (taken over) as (name, is a folder)
// pairs of regular files and folders, never following a link.
template <class Visit>
bool ForEachEntry(IO::FileDescriptor fd, Visit&& visit) {
    DIR* dir = ::fdopendir(fd.Get());
    if (dir == nullptr) return false;
    const int at = fd.Release();
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        struct stat info {};
        if (::fstatat(at, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISREG(info.st_mode)) visit(std::string(name), false);
            if (S_ISDIR(info.st_mode)) visit(std::string(name), true);
        }
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    errno = error;
    return error == 0;
}

}  // namespace

FolderListing FolderListing::Of(const fs::path& folder) {
    const IO::FileDescriptor fd = IO::OpenFolder(folder);
    return Of(fd.Get(), folder);
}

FolderListing FolderListing::Of(int folder, const fs::path& shown) {
    FolderListing listing;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> top;
    // Each subfolder is opened from the folder itself, no link followed on
    // the way: one moved or swapped for a link meanwhile is not entered.
    std::vector<std::string> pending{"."};
    bool first = true;
    while (!pending.empty()) {
        const std::string relative = std::move(pending.back());
        pending.pop_back();
        IO::FileDescriptor fd = IO::OpenBeneath(folder, relative, O_RDONLY | O_DIRECTORY);
        if (!fd) {
            if (first) Fail(shown, errno);
            continue;  // unreadable, gone or no longer a folder: skipped
        }
        const std::string prefix = relative == "." ? std::string() : relative + "/";
        const bool listed = ForEachEntry(std::move(fd), [&](std::string name, bool isFolder) {
            if (isFolder) {
                if (first) top.push_back(name);
                pending.push_back(prefix + name);
            } else {
                files.emplace_back(prefix + name, std::move(name));
            }
        });
        if (!listed && first) Fail(shown, errno);
        first = false;
    }
    std::sort(files.begin(), files.end());
    listing.files.reserve(files.size());
    for (auto& file : files) listing.files.push_back(std::move(file.second));
    std::sort(top.begin(), top.end());
    for (const auto& name : top) listing.folders.push_back((shown / name).string());
    return listing;
}

}  // namespace Varnok::Ostrel::HostServices
