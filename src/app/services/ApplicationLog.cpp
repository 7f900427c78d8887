#include "app/services/ApplicationLog.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "app/services/UserStorage.hpp"
#include "core/Exceptions.hpp"
#include "core/text/DateText.hpp"

namespace Varnok::Ostrel::HostServices {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& what, const fs::path& path, int error) {
    throw IOException(fmt::format("Could not {} {}: {}", what, path.string(), std::strerror(error)));
}

}  // namespace

ApplicationLog::ApplicationLog(fs::path localFolder, const Varnok::Services::ITimeProvider& time)
    : localFolder_(std::move(localFolder)), time_(time) {}

std::string ApplicationLog::LogFileName(const DateTime& localNow) {
    return "ost." + Text::FormatDate(localNow, "yyyy-MM-dd") + ".log";
}

std::string ApplicationLog::Line(const DateTime& localNow, std::string_view message) {
    return fmt::format("{}: {}", Text::FormatDate(localNow, "yyyy-MM-dd HH:mm:ss"), message);
}

std::string ApplicationLog::LogFileName() const { return LogFileName(time_.UtcNow().ToLocalTime()); }

fs::path ApplicationLog::Folder() const { return UserStorage::GetFolder().value_or(localFolder_); }

void ApplicationLog::Append(std::string_view message) const {
    const DateTime now = time_.UtcNow().ToLocalTime();
    const fs::path path = Folder() / LogFileName(now);
    const std::string line = Line(now, message) + "\n";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) Fail("open", path, errno);
    // Appended at the end whatever else writes to the file; a regular file takes the line in one write.
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            Fail("append to", path, error);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) Fail("close", path, errno);
}

}  // namespace Varnok::Ostrel::HostServices
