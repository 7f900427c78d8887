#pragma once
// The older settings store: a process-wide key/value map kept in
// "settings.json" of the local folder, the built-in defaults merged into what
// the file holds, with its own names for the serial settings. The settings
// record and its service took its place; nothing in the host calls it.
//
// Values are JSON elements as read, or whatever a caller stored; an entry
// without value (a JSON null) is held as none. Saves go to the settings
// store's one writer, so they never overlap and each replaces the file whole.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "transport/CommConfiguration.hpp"

namespace Varnok::Ostrel::HostServices {

class SettingsLegacy {
public:
    using Value = nlohmann::ordered_json;
    using Entry = std::optional<Value>;

    // A map safe for readers and writers on several threads; copies share it.
    class SettingsMap {
    public:
        std::optional<Entry> Find(const std::string& key) const;
        void Set(const std::string& key, Entry value);
        // Stores only when the key is absent; true when it stored.
        bool TryAdd(const std::string& key, Entry value);
        std::optional<Entry> Remove(const std::string& key);
        std::vector<std::pair<std::string, Entry>> Items() const;

    private:
        struct Impl;
        std::shared_ptr<Impl> impl_ = MakeImpl();
        static std::shared_ptr<Impl> MakeImpl();
    };

    static constexpr const char* downloadFolderTokenSetting = "downloadFolderToken";
    static constexpr const char* downloadFolderPathSetting = "downloadFolderPath";
    static constexpr const char* downloadFolderNameSetting = "downloadFolderName";
    static constexpr const char* settingsFileName = "settings.json";
    static const std::vector<std::string>& downloadSettings();
    // The built-in defaults, members in their order.
    static const Value& defaultSettngsRaw();
    // Compact text of defaultSettngsRaw.
    static const std::string& defaultSettings();
    static const char* const defaultSettingsOld;

    SettingsLegacy() = delete;

    // The map (a handle sharing it); its first use after start or after
    // Clear loads the file.
    static SettingsMap Cache();
    static std::vector<std::pair<std::string, Entry>> Items();
    // The map as compact JSON, entries without value as null.
    static std::string Json();

    // The stored entry (possibly without value), or `defaultValue` when absent.
    static Entry Get(const std::string& name, Entry defaultValue);
    // A JSON string's text, another value's JSON text, none for an entry
    // without value; `defaultValue` when absent.
    static std::optional<std::string> GetString(const std::string& name, std::optional<std::string> defaultValue);
    static void AddOrUpdate(const std::string& key, Entry value);
    // The removed entry, or nothing when the key was absent.
    static std::optional<Entry> Remove(const std::string& key);
    static std::optional<std::string> RemoveString(const std::string& key);
    // Drops the map without touching the file; the next use loads again.
    static void Clear();
    // Queues a write of the whole map and returns.
    static void Save();

    static std::optional<std::string> DownloadsFolderToken();
    static std::optional<std::string> DownloadsFolderName();
    // Stores the token, the folder's full path and its last component, then saves.
    static void SaveDownloadsFolder(const std::string& token, const std::string& folder);

    // The infrared head's port from "comport" (ForwardErrorException with
    // "DI-113" when absent) and, when present, "com-baud", "com-parity",
    // "com-databits" and "com-stopbits" as decimal integers (FormatException
    // when one is not).
    static Communication::CommConfiguration GetCommSettings();

    // The file's entries, the running version and every default the file
    // lacks. A missing file gets the defaults written; a file that cannot be
    // used is reported, moved aside under a new name, and the defaults are
    // written in its place.
    static void LoadSettingsFromFile(SettingsMap& settings);
    static void LoadDefaultSettings(SettingsMap& settings);
    // FormatException when `json` is not a JSON object.
    static void LoadSettingsFromJson(const std::string& json, SettingsMap& settings);
    static void SaveSettingsToFile(const SettingsMap& settings);

    static std::string GetPackageVersion();
    static std::string GetAssemblyVersion();
};

}  // namespace Varnok::Ostrel::HostServices
