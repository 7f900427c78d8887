#include "app/services/ApplicationLog.hpp"

#include <fcntl.h>

#include <fmt/format.h>

#include "app/services/UserStorage.hpp"
#include "core/Exceptions.hpp"
#include "core/io/FileDescriptor.hpp"
#include "core/text/DateText.hpp"

namespace Varnok::Ostrel::HostServices {

namespace fs = std::filesystem;

ApplicationLog::ApplicationLog(fs::path localFolder, const Varnok::Services::ITimeProvider& time)
    : localFolder_(std::move(localFolder)), time_(time) {}

std::string ApplicationLog::LogFileName(const DateTime& localNow) { return "ost." + Text::DayText(localNow) + ".log"; }

std::string ApplicationLog::Line(const DateTime& localNow, std::string_view message) {
    return fmt::format("{}: {}", Text::DayAndTimeText(localNow), message);
}

std::string ApplicationLog::LogFileName() const { return LogFileName(time_.UtcNow().ToLocalTime()); }

fs::path ApplicationLog::Folder() const { return UserStorage::GetFolder().value_or(localFolder_); }

void ApplicationLog::Append(std::string_view message) const {
    const DateTime now = time_.UtcNow().ToLocalTime();
    auto picked = UserStorage::OpenPickedFolder();
    const fs::path folder = picked ? picked->Path : localFolder_;
    if (!picked) {
        // The local folder is made by its first write, not by the host's start.
        std::error_code ec;
        fs::create_directories(folder, ec);
    }
    const IO::FileDescriptor at = picked ? std::move(picked->Descriptor) : IO::OpenFolder(localFolder_);
    const std::string name = LogFileName(now);
    const fs::path path = folder / name;
    const std::string line = Line(now, message) + "\n";
    // From the folder the pick opened, never through a link of that name,
    // never waiting on a FIFO: the log runs on the UI queue, and a wait there
    // would stop every call behind it.
    IO::FileDescriptor fd = IO::OpenRegularBeneath(at.Get(), name, O_WRONLY | O_CREAT | O_APPEND, path);
    // Appended at the end whatever else writes to the file; a regular file takes the line in one write.
    IO::WriteAll(fd.Get(), line, path);
    fd.Close(path);
}

}  // namespace Varnok::Ostrel::HostServices
