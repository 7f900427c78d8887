#include "devicedata/local/AppendFile.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/Exceptions.hpp"

namespace Varnok::Devices::Local {

void AppendFile::Append(const std::vector<std::string>& lines) {
    std::string block;
    for (const auto& line : lines) {
        block += line;
        block.push_back('\n');
    }
    if (block.empty()) return;
    std::lock_guard<std::mutex> guard(mutex_);
    std::error_code ignored;
    if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ignored);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    auto fail = [&](int error) {
        if (fd >= 0) ::close(fd);
        throw IOException(fmt::format("Appending to '{}' failed: {}", path_.string(), std::strerror(error)));
    };
    if (fd < 0) fail(errno);
    std::string_view rest(block);
    while (!rest.empty()) {
        const auto written = ::write(fd, rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fsync(fd) != 0) fail(errno);
    ::close(fd);
}

std::vector<std::string> AppendFile::Lines() const {
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<std::string> lines;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return lines;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    // A last line without its end is a write cut short: it is left out.
    for (auto end = content.find('\n'); end != std::string::npos; end = content.find('\n', start)) {
        lines.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace Varnok::Devices::Local
