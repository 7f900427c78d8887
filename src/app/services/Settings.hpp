#pragma once
// The application's one source of settings: loads "settings.json" on first
// use (under a one-time lock), writes each change before it is answered, and
// builds the serial configurations from the record.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "settings/SettingsModel.hpp"
#include "transport/CommConfiguration.hpp"
#include "transport/VorRfConfiguration.hpp"
#include "transport/ZelRfConfiguration.hpp"

namespace Varnok::Ostrel::HostServices {

class Settings {
public:
    static constexpr const char* settingsFileName = "settings.json";

    Settings() = delete;

    // The record in use; the first use after start or after Refresh loads it.
    // Its members are shared between the host's threads: read and change
    // them while holding Lock().
    static std::shared_ptr<Models::SettingsModel> Values();
    static std::recursive_mutex& Lock();

    static std::string Json();
    // Applies `change` to the record and returns once the file holds the
    // result: a change is answered only when the next start finds it. When
    // the file cannot be written the record is as it was and the failure
    // (IOException) is raised.
    static void Change(const std::function<void(Models::SettingsModel&)>& change);
    // Starts the background write of the record and returns; a change that
    // is answered goes through Change.
    static void Save();
    // The next use of Values loads the file again.
    static void Refresh();
    static Models::SettingsModel Defaults();

    // The infrared head's configuration; a port given for this process only
    // (SetPortOverride) takes the place of "comport".
    static Communication::CommConfiguration CommConfiguration();
    static Communication::ZelRfConfiguration ZelRfConfiguration();
    static Communication::VorRfConfiguration VorRfConfiguration();

    // "downloadFolderToken", "downloadFolderPath", "downloadFolderName".
    static std::map<std::string, std::optional<std::string>> DownloadFolderSettings();
    // Stores the folder as Change does.
    static void SaveDownloadFolder(std::string token, const std::filesystem::path& folder);
    // For a folder picker: clears the token in memory, while the file keeps
    // it until a folder is saved; returns the token cleared.
    static std::optional<std::string> WithholdDownloadFolderToken();
    // Keeps `identity` with the download folder's token, and queues the save.
    static void KeepDownloadFolderIdentity(Models::SettingsModel::FolderIdentity identity);
    // A pick that ended without a folder: `token` (the one withheld) is in
    // use again when no other has taken its place.
    static void RestoreDownloadFolderToken(const std::optional<std::string>& token);

    // A port the command line names for one run; never stored in the record.
    static void SetPortOverride(std::optional<std::string> port);
};

}  // namespace Varnok::Ostrel::HostServices
