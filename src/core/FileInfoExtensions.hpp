#pragma once
// Making sure a file's folder exists before the file is written.
#include <concepts>
#include <filesystem>
#include <span>

namespace Varnok::FileInfoExtensions {

// Joins the parts with the platform's path rules (a rooted part starts the
// path afresh, empty parts are skipped), creates every missing folder of the
// file's location and returns the file's path; the file itself is neither
// created nor opened. An empty result fails with an argument-null error
// ("fileName"); a folder that cannot be created with an I/O error.
std::filesystem::path EnsureFileLocation(std::span<const std::filesystem::path> paths);

template <class... Parts>
requires(std::constructible_from<std::filesystem::path, const Parts&>&&...) std::filesystem::path
    EnsureFileLocation(const Parts&... paths) {
    if constexpr (sizeof...(Parts) == 0) {
        return EnsureFileLocation(std::span<const std::filesystem::path>());
    } else {
        const std::filesystem::path parts[] = {std::filesystem::path(paths)...};
        return EnsureFileLocation(std::span<const std::filesystem::path>(parts));
    }
}

}  // namespace Varnok::FileInfoExtensions
