/*
 * Keeps the settings as a map from names to JSON values, read from the settings file on first use.
 * Reads and changes go through Cache, which loads the map once per holder and returns a handle on
 * the shared Impl, so a change made through one handle is seen by the others. AddOrUpdate and
 * Remove change memory only; Save and SaveDownloadsFolder write the file, and a Clear before that
 * drops the changes. A load adds the defaults for missing names, and one that fails uses the
 * defaults alone.
 */
#include "app/services/SettingsLegacy.hpp"

#include <charconv>
#include <filesystem>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"
#include "core/io/FileDescriptor.hpp"
#include "core/text/Ascii.hpp"
#include "core/text/JsonText.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"
#include "settings/SettingsModel.hpp"
#include "settings/SettingsStore.hpp"

namespace Varnok::Ostrel::HostServices {

namespace fs = std::filesystem;
using Value = SettingsLegacy::Value;
using Entry = SettingsLegacy::Entry;

// The mutex covers one call at a time, so a Find followed by a Set is two steps, and another
// thread may come between them.
struct SettingsLegacy::SettingsMap::Impl {
    mutable std::mutex mutex;
    std::map<std::string, Entry> entries;
};

std::shared_ptr<SettingsLegacy::SettingsMap::Impl> SettingsLegacy::SettingsMap::MakeImpl() {
    return std::make_shared<Impl>();
}

// The outer optional tells whether the name exists, the inner one whether its value is other than
// null. A name stored as null therefore gives a result that is present but holds an empty Entry.
std::optional<Entry> SettingsLegacy::SettingsMap::Find(const std::string& key) const {
    std::lock_guard lock(impl_->mutex);
    const auto it = impl_->entries.find(key);
    if (it == impl_->entries.end()) return std::nullopt;
    return it->second;
}

void SettingsLegacy::SettingsMap::Set(const std::string& key, Entry value) {
    std::lock_guard lock(impl_->mutex);
    impl_->entries.insert_or_assign(key, std::move(value));
}

bool SettingsLegacy::SettingsMap::TryAdd(const std::string& key, Entry value) {
    std::lock_guard lock(impl_->mutex);
    // A name already there keeps its value, even when that is null.
    return impl_->entries.try_emplace(key, std::move(value)).second;
}

std::optional<Entry> SettingsLegacy::SettingsMap::Remove(const std::string& key) {
    std::lock_guard lock(impl_->mutex);
    const auto it = impl_->entries.find(key);
    if (it == impl_->entries.end()) return std::nullopt;
    Entry value = std::move(it->second);
    impl_->entries.erase(it);
    return value;
}

std::vector<std::pair<std::string, Entry>> SettingsLegacy::SettingsMap::Items() const {
    std::lock_guard lock(impl_->mutex);
    // A copy in name order, so callers can go through it without holding the lock.
    return {impl_->entries.begin(), impl_->entries.end()};
}

namespace {

// The map computed at most once per holder; Clear puts a new holder in place.
struct LazyHolder {
    std::once_flag once;
    SettingsLegacy::SettingsMap map;
};

struct CacheState {
    // Guards which holder is in place, not the entries, which have their own lock.
    std::mutex mutex;
    std::shared_ptr<LazyHolder> holder = std::make_shared<LazyHolder>();
};

CacheState& TheCache() {
    static CacheState state;
    return state;
}

Value Environments(const char* path) {
    static const std::pair<const char*, const char*> hosts[] = {
        {"Production", "https://cloud.varnok.com"},
        {"Canada", "https://cloud-ca.varnok.com"},
        {"Staging", "https://cloud-staging.varnok.com"},
        {"UAT", "https://cloud-uat.varnok.com"},
        {"Local", "http://localhost:5001"},
    };
    Value list = Value::array();
    for (const auto& [name, host] : hosts) list.push_back(Value{{"name", name}, {"url", std::string(host) + path}});
    return list;
}

Value ToValue(const Entry& entry) { return entry ? *entry : Value(nullptr); }

// A string comes back without quotes, any other value as its JSON text: "COM3" gives COM3, 9600
// gives 9600 and null gives nothing.
std::optional<std::string> TextOf(const Entry& entry) {
    if (!entry) return std::nullopt;
    if (entry->is_string()) return entry->get<std::string>();
    return entry->dump();
}

// A decimal 32-bit integer, sign and surrounding white space allowed.
std::int32_t ParseInt32(const std::string& text) {
    auto trimmed = Text::Ascii::TrimSpace(text);
    // from_chars takes a minus but not a plus, so the plus is removed here. The digit check after
    // it refuses "+-5", which would otherwise read as -5.
    if (!trimmed.empty() && trimmed.front() == '+') {
        trimmed.remove_prefix(1);
        if (trimmed.empty() || !Text::Ascii::IsDigit(trimmed.front())) throw FormatException();
    }
    std::int32_t value = 0;
    const auto [stop, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    // Refuses an empty text, a rest as in "12a" and a value out of range such as 2147483648.
    if (error != std::errc() || stop != trimmed.data() + trimmed.size()) throw FormatException();
    return value;
}

// Not through a link and not waiting on a FIFO of that name.
std::string ReadWhole(const fs::path& path) { return IO::ReadRegular(path); }

}  // namespace

const char* const SettingsLegacy::defaultSettingsOld =
    R"({"tenant_urls":[{"name":"Production","url":"https://cloud.varnok.com/api/v3/tenants"},)"
    R"({"name":"Canada","url":"https://cloud-ca.varnok.com/api/v3/tenants"},)"
    R"({"name":"Staging","url":"https://cloud-staging.varnok.com/api/v3/tenants"},)"
    R"({"name":"UAT","url":"https://cloud-uat.varnok.com/api/v3/tenants"},)"
    R"({"name":"Local","url":"http://localhost:5001/api/v3/tenants"}],)"
    R"("auth_urls":[{"name":"Production","url":"https://cloud.varnok.com/token/v3/get-token"},)"
    R"({"name":"Canada","url":"https://cloud-ca.varnok.com/token/v3/get-token"},)"
    R"({"name":"Staging","url":"https://cloud-staging.varnok.com/token/v3/get-token"},)"
    R"({"name":"UAT","url":"https://cloud-uat.varnok.com/token/v3/get-token"},)"
    R"({"name":"Local","url":"http://localhost:5001/token/v3/get-token"}],)"
    R"("new_auth_urls":[{"name":"Production","url":"https://cloud.varnok.com/api/v3"},)"
    R"({"name":"Canada","url":"https://cloud-ca.varnok.com/api/v3"},)"
    R"({"name":"Staging","url":"https://cloud-staging.varnok.com/api/v3"},)"
    R"({"name":"UAT","url":"https://cloud-uat.varnok.com/api/v3"},)"
    R"({"name":"Local","url":"http://localhost:5001/api/v3"}],)"
    R"("from_defaults":"true"})";

const std::vector<std::string>& SettingsLegacy::downloadSettings() {
    static const std::vector<std::string> names{downloadFolderTokenSetting, downloadFolderPathSetting,
                                                downloadFolderNameSetting};
    return names;
}

const Value& SettingsLegacy::defaultSettngsRaw() {
    static const Value defaults = [] {
        const Value band{{"RAT", "012"}, {"CatMBand", "80A"}, {"NBIoTBand", "80A"}};
        Value value = Value::object();
        value["featureFlags"] = Value{{"devMode", false},
                                      {"expertMode", false},
                                      {"editFeatureFlags", false},
                                      {"irCommunicationsDevice", false},
                                      {"scaledUnscaled420", false}};
        value["tenant_urls"] = Environments("/api/v3/tenants");
        value["auth_urls"] = Environments("/token/v3/get-token");
        value["new_auth_urls"] = Environments("/api/v3");
        value["endpointConfigurations"] =
            Value::array({Value{{"Key", "Germany"}, {"Value", band}}, Value{{"Key", "Greece"}, {"Value", band}}});
        value["fromDefaults"] = "true";
        return value;
    }();
    return defaults;
}

// The defaults as text, so that they load through the same parser as a file.
const std::string& SettingsLegacy::defaultSettings() {
    static const std::string text = defaultSettngsRaw().dump();
    return text;
}

SettingsLegacy::SettingsMap SettingsLegacy::Cache() {
    std::shared_ptr<LazyHolder> holder;
    {
        std::lock_guard lock(TheCache().mutex);
        // Taken out under the lock and loaded outside it, so a slow read does not block Clear; the
        // pointer keeps the holder alive if it is replaced meanwhile.
        holder = TheCache().holder;
    }
    // The load works on the map passed to it and must not call Cache, because a call_once inside
    // its own call would wait for itself.
    std::call_once(holder->once, [&] { LoadSettingsFromFile(holder->map); });
    return holder->map;
}

std::vector<std::pair<std::string, Entry>> SettingsLegacy::Items() { return Cache().Items(); }

std::string SettingsLegacy::Json() {
    Value value = Value::object();
    for (const auto& [key, entry] : Items()) value[key] = ToValue(entry);
    return value.dump();
}

Entry SettingsLegacy::Get(const std::string& name, Entry defaultValue) {
    auto found = Cache().Find(name);
    // The default stands in for a missing name only; a name stored as null gives an empty Entry.
    return found ? std::move(*found) : std::move(defaultValue);
}

std::optional<std::string> SettingsLegacy::GetString(const std::string& name, std::optional<std::string> defaultValue) {
    const auto found = Cache().Find(name);
    return found ? TextOf(*found) : std::move(defaultValue);
}

void SettingsLegacy::AddOrUpdate(const std::string& key, Entry value) { Cache().Set(key, std::move(value)); }

std::optional<Entry> SettingsLegacy::Remove(const std::string& key) { return Cache().Remove(key); }

std::optional<std::string> SettingsLegacy::RemoveString(const std::string& key) {
    const auto removed = Cache().Remove(key);
    return removed ? TextOf(*removed) : std::nullopt;
}

void SettingsLegacy::Clear() {
    std::lock_guard lock(TheCache().mutex);
    // Handles taken earlier keep the old map, so changes through them no longer reach later
    // callers.
    TheCache().holder = std::make_shared<LazyHolder>();
}

void SettingsLegacy::Save() { SaveSettingsToFile(Cache()); }

std::optional<std::string> SettingsLegacy::DownloadsFolderToken() {
    return GetString(downloadFolderTokenSetting, std::nullopt);
}

std::optional<std::string> SettingsLegacy::DownloadsFolderName() {
    return GetString(downloadFolderNameSetting, std::nullopt);
}

void SettingsLegacy::SaveDownloadsFolder(const std::string& token, const std::string& folder) {
    fs::path path(folder);
    // "/data/docs/" becomes "/data/docs", whose name is "docs"; the root stays as it is and has an
    // empty name. The path setting keeps the text as given.
    if (!path.has_filename() && path != path.root_path()) path = path.parent_path();
    // One handle for the three changes and the save keeps them on the same map even if Clear comes
    // between.
    auto map = Cache();
    map.Set(downloadFolderTokenSetting, Value(token));
    map.Set(downloadFolderPathSetting, Value(folder));
    map.Set(downloadFolderNameSetting, Value(path.filename().string()));
    SaveSettingsToFile(map);
}

// Fields whose setting is missing keep the value that CommConfiguration starts with; only the port
// is required.
Communication::CommConfiguration SettingsLegacy::GetCommSettings() {
    Communication::CommConfiguration config;
    auto map = Cache();
    const auto port = map.Find("comport");
    if (!port) throw Domain::Communication::ForwardErrorException(Model::CodedErrors::NoComPort());
    config.PortName = TextOf(*port);
    // The number may be stored as 9600 or as "9600", as TextOf gives the same text for both. A
    // missing name keeps the default, while null or text that is no integer throws
    // FormatException.
    const auto number = [&map](const char* key) -> std::optional<std::int32_t> {
        const auto entry = map.Find(key);
        if (!entry) return std::nullopt;
        const auto text = TextOf(*entry);
        if (!text) throw FormatException();
        return ParseInt32(*text);
    };
    if (const auto baud = number("com-baud")) config.BaudRate = *baud;
    // Stored as the number of the enum value, not as its name.
    if (const auto parity = number("com-parity"))
        config.Parity = static_cast<Varnok::Communication::Serial::Parity>(*parity);
    if (const auto bits = number("com-databits")) config.DataBits = *bits;
    if (const auto stop = number("com-stopbits"))
        config.StopBits = static_cast<Varnok::Communication::Serial::StopBits>(*stop);
    return config;
}

void SettingsLegacy::LoadSettingsFromFile(SettingsMap& settings) {
    const fs::path path = Models::SettingsStore::LocalFolder() / settingsFileName;
    // Declared outside the try because the catch must know whether there is a file to keep.
    bool existed = false;
    try {
        std::error_code ec;
        existed = fs::exists(path, ec);
        // exists clears ec for a file that is merely missing, so an error here means that the
        // lookup itself failed.
        if (ec) throw IOException("The file " + path.string() + " could not be looked up: " + ec.message());
        if (existed) {
            LoadSettingsFromJson(ReadWhole(path), settings);
        } else {
            LoadSettingsFromJson(defaultSettings(), settings);
            SaveSettingsToFile(settings);
        }
    } catch (const std::exception& e) {
        Models::SettingsStore::Report(e.what());
        // The defaults must not take the place of what the user had.
        if (existed) {
            try {
                Models::SettingsStore::KeepAside(path);
            } catch (const std::exception& aside) {
                // Rather keep the only copy than replace it with the defaults.
                Models::SettingsStore::Report(aside.what());
                LoadSettingsFromJson(defaultSettings(), settings);
                return;
            }
        }
        LoadDefaultSettings(settings);
    }
}

void SettingsLegacy::LoadDefaultSettings(SettingsMap& settings) {
    LoadSettingsFromJson(defaultSettings(), settings);
    SaveSettingsToFile(settings);
}

void SettingsLegacy::LoadSettingsFromJson(const std::string& json, SettingsMap& settings) {
    const auto members = [](const std::string& text) {
        Value parsed;
        try {
            parsed = Varnok::Text::ParseJson<Value>(text);
        } catch (const nlohmann::json::exception& e) {
            // Broken JSON and JSON that is not an object reach the caller as the same exception
            // type.
            throw FormatException(e.what());
        }
        if (!parsed.is_object()) throw FormatException("The settings text is not a JSON object.");
        return parsed;
    };
    const auto entry = [](const Value& value) -> Entry {
        if (value.is_null()) return std::nullopt;
        return value;
    };
    // Parsed whole before the first Set, so broken text leaves the map untouched. The value needs
    // a name because items() refers to it without keeping it alive.
    const Value read = members(json);
    for (const auto& [key, value] : read.items()) settings.Set(key, entry(value));
    // After the file's own members, so a version stored there is overwritten.
    settings.Set("version", Value(GetPackageVersion()));
    const Value defaults = members(defaultSettings());
    // Only whole missing members are added: a file whose featureFlags holds just devMode does not
    // gain the other four flags.
    for (const auto& [key, value] : defaults.items()) settings.TryAdd(key, entry(value));
}

void SettingsLegacy::SaveSettingsToFile(const SettingsMap& settings) {
    Value value = Value::object();
    for (const auto& [key, entry] : settings.Items()) value[key] = ToValue(entry);
    // A failed write is reported and not thrown: the callers go on with the new values in memory
    // only.
    try {
        Models::SettingsStore::Write(settingsFileName, value.dump(4));
    } catch (const std::exception& e) {
        Models::SettingsStore::Report(e.what());
    }
}

// Called during the load, so it must not go through Cache.
std::string SettingsLegacy::GetPackageVersion() { return Models::SettingsModel().version(); }

std::string SettingsLegacy::GetAssemblyVersion() { return GetPackageVersion(); }

}  // namespace Varnok::Ostrel::HostServices
