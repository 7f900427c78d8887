#pragma once
// The files and first-level folders below a folder, as the file lists of the
// connector and the file-system module show them.
#include <filesystem>
#include <string>
#include <vector>

namespace Varnok::Ostrel::HostServices {

struct FolderListing {
    // The name of every file at every level, ordered by its path below the
    // folder (a name can occur more than once).
    std::vector<std::string> files;
    // The full path of every direct subfolder, in name order.
    std::vector<std::string> folders;

    // Links are neither listed nor followed, so a listing never leaves the
    // folder and never loops. Fails with IOException when the folder cannot
    // be read; a subfolder without read permission is skipped.
    static FolderListing Of(const std::filesystem::path& folder);
    // The same of the open folder `folder` (`shown`, its path, in the
    // answer and in messages): every subfolder is opened from it.
    static FolderListing Of(int folder, const std::filesystem::path& shown);
};

}  // namespace Varnok::Ostrel::HostServices
