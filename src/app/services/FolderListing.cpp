#include "app/services/FolderListing.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/Exceptions.hpp"

namespace Varnok::Ostrel::HostServices {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const fs::path& folder, const std::error_code& ec) {
    throw IOException(fmt::format("Unable to list '{}': {}", folder.string(), ec.message()));
}

}  // namespace

FolderListing FolderListing::Of(const fs::path& folder) {
    FolderListing listing;
    std::vector<std::pair<std::string, std::string>> files;
    std::error_code ec;
    // The default options already leave linked folders unentered.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) Fail(folder, ec);
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) Fail(folder, ec);
        std::error_code typeError;
        const auto status = it->symlink_status(typeError);
        if (typeError || status.type() != fs::file_type::regular) continue;
        files.emplace_back(it->path().lexically_relative(folder).generic_string(), it->path().filename().string());
    }
    if (ec) Fail(folder, ec);
    std::sort(files.begin(), files.end());
    listing.files.reserve(files.size());
    for (auto& file : files) listing.files.push_back(std::move(file.second));

    for (fs::directory_iterator level(folder, ec), end; !ec && level != end; level.increment(ec)) {
        std::error_code typeError;
        if (level->symlink_status(typeError).type() == fs::file_type::directory && !typeError) {
            listing.folders.push_back(level->path().string());
        }
    }
    if (ec) Fail(folder, ec);
    std::sort(listing.folders.begin(), listing.folders.end());
    return listing;
}

}  // namespace Varnok::Ostrel::HostServices
