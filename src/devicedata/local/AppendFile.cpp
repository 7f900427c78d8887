/*
 * Keeps a file of JSON lines that is added to in blocks and read back whole. Append joins its
 * lines into one block and returns after the data has been forced to disk; Objects splits the file
 * through ReadLines and parses line by line. One mutex covers both, so within one AppendFile no
 * read runs while a block is being written.
 */
#include "devicedata/local/AppendFile.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/Exceptions.hpp"
#include "core/io/FileDescriptor.hpp"
#include "core/services/NoLog.hpp"
#include "core/text/JsonText.hpp"

namespace Varnok::Devices::Local {

AppendFile::AppendFile(std::filesystem::path path, std::shared_ptr<Varnok::Services::ILog> log)
    : path_(std::move(path)), log_(log ? std::move(log) : std::make_shared<Varnok::Services::NoLog>()) {}

void AppendFile::Append(const std::vector<std::string>& lines) {
    std::string block;
    for (const auto& line : lines) {
        block += line;
        block.push_back('\n');
    }
    // No lines means no file is created; a single empty string still gives a block, "\n".
    if (block.empty()) return;
    std::lock_guard<std::mutex> guard(mutex_);
    // An error here is dropped because a folder that is really missing makes the open below fail,
    // and that is reported.
    std::error_code ignored;
    if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ignored);
    // Read access is needed for the pread below, while O_APPEND puts the write at the file's end.
    const IO::FileDescriptor fd(::open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    const auto fail = [&](int error) {
        throw IOException(fmt::format("Appending to '{}' failed: {}", path_.string(), std::strerror(error)));
    };
    if (!fd) fail(errno);
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0) fail(errno);
    if (status.st_size > 0) {
        char last = '\n';
        if (::pread(fd.Get(), &last, 1, status.st_size - 1) != 1) fail(errno);
        // If the file ends in {"a":1 without a newline, the block {"b":2} is written with a
        // newline in front, so the remains stay a line of their own and the new object can still
        // be parsed.
        if (last != '\n') block.insert(block.begin(), '\n');
    }
    IO::WriteAll(fd.Get(), block, path_);
    if (::fsync(fd.Get()) != 0) fail(errno);
}

// Takes no lock itself: the caller must hold mutex_. "a\nb\nc" gives "a" and "b".
std::vector<std::string> AppendFile::ReadLines() const {
    std::vector<std::string> lines;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return lines;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    // A last line without its end is a write cut short, or one still going on: it is left out.
    for (auto end = content.find('\n'); end != std::string::npos; end = content.find('\n', start)) {
        lines.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<nlohmann::ordered_json> AppendFile::Objects() const {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto lines = ReadLines();
    std::vector<nlohmann::ordered_json> objects;
    objects.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        nlohmann::ordered_json json;
        try {
            json = Varnok::Text::ParseJson<nlohmann::ordered_json>(lines[i]);
        } catch (const nlohmann::ordered_json::parse_error&) {
            // Skipped below as a line that is no object.
        }
        if (json.is_object()) {
            // After a parse error json is still null, so it fails this test just as a valid number
            // or array does.
            objects.push_back(std::move(json));
        } else if (i >= checkedLines_) {
            log_->Warn("Line {0} of '{1}' is not a JSON object (a write cut short?): it is skipped.",
                       static_cast<std::int64_t>(i + 1), path_.string());
        }
    }
    // With 5 lines read, the next call warns from index 5 on. The maximum keeps the count from
    // falling if the file has become shorter.
    checkedLines_ = std::max(checkedLines_, lines.size());
    return objects;
}

}  // namespace Varnok::Devices::Local
