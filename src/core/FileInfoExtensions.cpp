/*
 * Joins path parts and creates the folders above the resulting file, turning failures into the
 * project's own error types.
 */
#include "core/FileInfoExtensions.hpp"

#include <system_error>

#include "core/Exceptions.hpp"

namespace Varnok::FileInfoExtensions {

std::filesystem::path EnsureFileLocation(std::span<const std::filesystem::path> paths) {
    std::filesystem::path file;
    for (const auto& part : paths) {
        if (!part.empty()) file /= part;
    }
    if (file.empty()) throw ArgumentNullException("fileName");
    const std::filesystem::path folder = file.parent_path();
    // A bare name such as "a.txt" has no parent path, so there is no folder to create.
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) throw IOException("Could not create the folder '" + folder.string() + "': " + error.message());
    }
    return file;
}

}  // namespace Varnok::FileInfoExtensions
