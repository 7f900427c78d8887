/*
 * Ties a uniquely named directory to the lifetime of one object, so that tests can write files by
 * relative name and read them back byte for byte without sharing paths.
 */
#pragma once
// A fresh folder under the system's temporary folder, removed with its
// content when the test ends.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Varnok::Testing {

class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and
        // pattern holds the real name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        // With an error code, a failed removal is not thrown out of the destructor, which would
        // end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the same folder a second time, while the other object may still be using
    // it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    std::filesystem::path Write(std::string_view name, std::string_view content) const {
        // The name has to be relative, since an absolute one would replace path_. It may contain
        // subfolders, which are created first.
        const auto file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream is closed at the end of this statement, so the content is written
        // out before the path is returned.
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path path_;
};

}  // namespace Varnok::Testing
