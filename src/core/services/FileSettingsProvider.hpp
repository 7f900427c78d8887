#pragma once
// Settings from the XML file "Settings.xml":
//   <Settings><Setting name="VNK.LogLevel" value="Debug" /></Settings>
// read from the user's own configuration folder only ("Varnok" under
// $XDG_CONFIG_HOME, else under ~/.config), or from a folder the caller
// names. The working directory is never searched: a file planted there must
// not steer where logs are written or what is purged.
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/services/ISettingsProvider.hpp"

namespace Varnok::Services {

struct SettingsFileLocation {
    static constexpr const char* FileName = "Settings.xml";
    // "Varnok" under the user's configuration folder; none when the
    // environment names no home at all.
    static std::optional<std::filesystem::path> UserFolder();
};

class FileSettingsProvider final : public ISettingsProvider {
public:
    // Loads "Settings.xml" of the user's folder.
    FileSettingsProvider();
    // Loads "Settings.xml" of `folder` (created when missing). A file that
    // cannot be read or is not well-formed leaves the provider empty, and is
    // reported once on `errors` (standard error by default), since the log
    // is itself built from these settings.
    explicit FileSettingsProvider(std::optional<std::filesystem::path> folder, std::ostream* errors = nullptr);

    std::optional<std::string> Get(std::int32_t index) override;
    std::string Get(std::int32_t index, std::string_view defaultValue) override;
    std::optional<std::string> Get(std::string_view key) override;
    std::string Get(std::string_view key, std::string_view defaultValue) override;
    std::vector<Setting> Settings() override;

    using Entries = std::vector<std::pair<std::string, std::optional<std::string>>>;
    // The settings of a document's text, one per distinct key. Fails with
    // XmlException on text that is not well-formed and with an argument
    // error on a "Setting" without "name".
    static Entries ParseDocument(std::string_view document);

private:
    void EnsureFileIsLoaded(const std::optional<std::filesystem::path>& folder, std::ostream& errors);

    bool loaded_ = false;
    std::unordered_map<std::string, std::size_t> index_;
    Entries valuesList_;
};

// Writes the file-worthy settings (those from "File" or "Inline", a later
// one replacing an earlier value of its key) back to the user's
// "Settings.xml"; command-line settings are left out.
class SettingsFileCreator {
public:
    explicit SettingsFileCreator(const std::vector<Setting>& settings);

    // Replaces "Settings.xml" in `folder` (the user's folder when none).
    // Fails with an I/O error when no folder is known or the file cannot be
    // written, and with an argument error for a text XML cannot hold.
    void SaveSettingsFile(std::optional<std::filesystem::path> folder = std::nullopt) const;

    // The entries in the order written.
    const std::vector<std::pair<std::string, std::optional<std::string>>>& Entries() const { return entries_; }
    // The file's exact text.
    std::string Text() const;

private:
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<std::pair<std::string, std::optional<std::string>>> entries_;
};

}  // namespace Varnok::Services
