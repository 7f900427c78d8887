/*
 * Reads settings from an XML file into an ordered list with an index from key to position, and
 * writes such a list back. Loading happens once, in the constructor, and the lookups then work on
 * memory alone, so later changes to the file are not seen. A failed load leaves the provider empty
 * instead of throwing, while a failed save throws. Reading and writing share Store, so both treat
 * repeated keys alike.
 */
#include "core/services/FileSettingsProvider.hpp"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/io/AtomicFile.hpp"
#include "core/text/Encoding.hpp"
#include "core/xml/XmlReaderStagedParser.hpp"

namespace Varnok::Services {

namespace fs = std::filesystem;

namespace {

using Entries = FileSettingsProvider::Entries;

// A repeated key keeps its first position and takes the last value: a=1, b=2, a=3 becomes a=3,
// b=2. The index holds positions, so entries must not be removed or reordered without rebuilding
// it.
void Store(std::unordered_map<std::string, std::size_t>& index, Entries& list, std::string key,
           std::optional<std::string> value) {
    const auto [it, added] = index.emplace(key, list.size());
    if (added)
        list.emplace_back(std::move(key), std::move(value));
    else
        list[it->second].second = std::move(value);
}

std::optional<std::string> At(const Entries& list, std::int32_t index) {
    // The sign is tested before the cast, which would turn -1 into a huge position.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return std::nullopt;
    return list[static_cast<std::size_t>(index)].second;
}

fs::path ChosenFolder(const std::optional<fs::path>& folder) {
    std::optional<fs::path> chosen = folder ? folder : SettingsFileLocation::UserFolder();
    if (!chosen) throw IOException("No configuration folder is known: neither XDG_CONFIG_HOME nor HOME is set.");
    return *chosen;
}

// The folder is made by the first save only: a run that writes nothing leaves nothing behind.
fs::path EnsureFolder(const std::optional<fs::path>& folder) {
    const fs::path chosen = ChosenFolder(folder);
    std::error_code error;
    fs::create_directories(chosen, error);
    if (error) throw IOException(fmt::format("Could not create the folder '{}': {}", chosen.string(), error.message()));
    return chosen / SettingsFileLocation::FileName;
}

// XML 1.0 holds tab, line feed, carriage return and U+0020 to U+10FFFF except
// the surrogates, U+FFFE and U+FFFF; anything else written would leave a file
// that no longer parses, and every setting in it lost.
bool IsXmlCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Appends the text for use inside a double-quoted attribute and throws at the first character that
// cannot be stored. By then part of it may already be in `out`, so a caller must discard `out` on
// failure.
void AppendEscaped(std::string& out, std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto [c, length] = Text::DecodeCharacter(text, at);
        const std::string_view bytes = text.substr(at, length);
        // The decoder's replacement character can also be genuine text. Only when the source bytes
        // are not its own encoding, EF BF BD, was the input malformed.
        if (c == Text::ReplacementCharacter && bytes != "\xEF\xBF\xBD")
            throw ArgumentException(fmt::format("Invalid UTF-8 at byte {}: 0x{:02X} begins no character.", at,
                                                static_cast<unsigned char>(bytes.front())));
        if (!IsXmlCharacter(c)) {
            if (c < 0x20)
                throw ArgumentException(fmt::format("'\\x{:02X}', hexadecimal value 0x{:02X}, is an invalid character.",
                                                    static_cast<unsigned>(c), static_cast<unsigned>(c)));
            throw ArgumentException(fmt::format("'\\u{:04X}', hexadecimal value 0x{:04X}, is an invalid character.",
                                                static_cast<unsigned>(c), static_cast<unsigned>(c)));
        }
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            // Line breaks and tabs go out as references because an XML reader turns literal ones
            // in an attribute into spaces, and the value would come back changed.
            case '\n': out += "&#xA;"; break;
            case '\r': out += "&#xD;"; break;
            case '\t': out += "&#x9;"; break;
            default: out += bytes;
        }
        at += length;
    }
}

}  // namespace

// An empty variable counts as unset, and HOME must be absolute too. With neither usable there is
// no folder: loading then stays empty and saving fails.
std::optional<fs::path> SettingsFileLocation::UserFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is invalid by the base-directory rules and
    // would point into the working directory.
    if (config != nullptr && *config != '\0' && fs::path(config).is_absolute()) return fs::path(config) / "Varnok";
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0' && fs::path(home).is_absolute()) return fs::path(home) / ".config" / "Varnok";
    return std::nullopt;
}

FileSettingsProvider::FileSettingsProvider() : FileSettingsProvider(std::nullopt) {}

// The stream is used only during construction and is not kept.
FileSettingsProvider::FileSettingsProvider(std::optional<fs::path> folder, std::ostream* errors) {
    EnsureFileIsLoaded(folder, errors != nullptr ? *errors : std::cerr);
}

void FileSettingsProvider::EnsureFileIsLoaded(const std::optional<fs::path>& folder, std::ostream& errors) {
    if (loaded_) return;
    // Set before the attempt, so a failed load counts as done and is not repeated.
    loaded_ = true;
    // Declared outside the try so that the handler can tell the cases apart: it is still empty
    // when no folder was known, and then nothing is reported.
    fs::path file;
    try {
        file = ChosenFolder(folder) / SettingsFileLocation::FileName;
        std::error_code error;
        // Having no settings file is an ordinary state and is not reported.
        if (!fs::exists(file, error)) return;
        std::ifstream in(file, std::ios::binary);
        if (!in) throw IOException("The file could not be opened.");
        const std::string document((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) throw IOException("The file could not be read.");
        valuesList_ = ParseDocument(document);
        // ParseDocument has already merged repeated keys, so each one gets its own position here.
        for (std::size_t i = 0; i < valuesList_.size(); ++i) index_.emplace(valuesList_[i].first, i);
    } catch (const std::exception& ex) {
        // Both are cleared together, since an index left behind would point into an empty list.
        index_.clear();
        valuesList_.clear();
        if (!file.empty())
            errors << fmt::format("Settings file '{}' ignored: {}", file.string(), ex.what()) << std::endl;
    }
}

FileSettingsProvider::Entries FileSettingsProvider::ParseDocument(std::string_view document) {
    std::unordered_map<std::string, std::size_t> index;
    Entries list;
    XmlReaderStagedParser parser;
    // Runs for each "Setting" element. One without "value" is still stored, with no value, so it
    // appears in Settings() although Get by key answers as if it were absent.
    parser.Stage("Setting", [&](XmlReader& reader) {
        std::optional<std::string> name = reader.GetAttribute("name");
        if (!name) throw ArgumentNullException("key");
        Store(index, list, std::move(*name), reader.GetAttribute("value"));
    });
    const auto reader = XmlReader::FromText(document);
    parser.Parse(*reader);
    return list;
}

std::optional<std::string> FileSettingsProvider::Get(std::int32_t index) { return At(valuesList_, index); }

std::string FileSettingsProvider::Get(std::int32_t index, std::string_view defaultValue) {
    return Get(index).value_or(std::string(defaultValue));
}

std::optional<std::string> FileSettingsProvider::Get(std::string_view key) {
    // Keys are compared exactly, including case.
    const auto it = index_.find(std::string(key));
    if (it == index_.end()) return std::nullopt;
    return valuesList_[it->second].second;
}

std::string FileSettingsProvider::Get(std::string_view key, std::string_view defaultValue) {
    // The default replaces only a missing value; a setting stored as an empty text is returned
    // empty.
    return Get(key).value_or(std::string(defaultValue));
}

std::vector<Setting> FileSettingsProvider::Settings() {
    std::vector<Setting> result;
    // Marked "File" so that SettingsFileCreator keeps these entries when the list is saved again.
    for (const auto& [key, value] : valuesList_) result.emplace_back(key, value, "File");
    return result;
}

SettingsFileCreator::SettingsFileCreator(const std::vector<Setting>& settings) {
    for (const Setting& s : settings)
        if (s.Source == "File" || s.Source == "Inline") Store(index_, entries_, s.Key, s.Value);
}

// Builds the whole document in memory, starting with the UTF-8 byte order mark. A key or value
// that XML cannot hold throws out of here.
std::string SettingsFileCreator::Text() const {
    std::string out = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Settings>";
    for (const auto& [key, value] : entries_) {
        out += "\n\t<Setting name=\"";
        AppendEscaped(out, key);
        out += "\" value=\"";
        // An entry without a value is written as an empty one and so reads back as an empty text.
        AppendEscaped(out, value.value_or(""));
        out += "\" />";
    }
    out += "\n</Settings>";
    return out;
}

void SettingsFileCreator::SaveSettingsFile(std::optional<fs::path> folder) const {
    // Built before the folder is touched: a text that cannot be written fails here, with no folder
    // made and the old file intact.
    const std::string text = Text();
    const fs::path file = EnsureFolder(folder);
    // Flushed beside and renamed over with its folder flushed: a save cut at
    // any moment, by a kill or a power loss, leaves the old file or the new.
    IO::WriteAtomically(file, text);
}

}  // namespace Varnok::Services
