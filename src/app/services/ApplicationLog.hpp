#pragma once
// The application log the front end writes to: one file a day,
// "ost.yyyy-MM-dd.log", one line per call, in the download folder once one is
// chosen and in the local folder until then. Each append opens the file
// (never replacing it, never through a link), writes the whole line at once
// and lets it go.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/DateTime.hpp"
#include "core/services/ITimeProvider.hpp"

namespace Varnok::Ostrel::HostServices {

class ApplicationLog {
public:
    // `time` must outlive the log.
    ApplicationLog(std::filesystem::path localFolder, const Varnok::Services::ITimeProvider& time);

    // "ost." + the local date as yyyy-MM-dd + ".log".
    static std::string LogFileName(const DateTime& localNow);
    // "yyyy-MM-dd HH:mm:ss: " and the message, unchanged.
    static std::string Line(const DateTime& localNow, std::string_view message);

    // Today's file name by this log's time.
    std::string LogFileName() const;
    // The folder the next line goes to: the download folder of the settings,
    // or the local folder while no folder is chosen. IOException when the
    // chosen folder is gone.
    std::filesystem::path Folder() const;
    // Appends one line and a line feed to today's file; IOException when it
    // cannot, and at once when that name is a link or not a regular file.
    void Append(std::string_view message) const;

private:
    std::filesystem::path localFolder_;
    const Varnok::Services::ITimeProvider& time_;
};

}  // namespace Varnok::Ostrel::HostServices
