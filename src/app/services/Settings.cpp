/*
 * Holds the one settings record of the process and the serial port given for this run. Values
 * loads the record once per Holder, and Refresh puts in a new Holder so that the next use loads
 * again. The methods that touch the record call Values first and take Lock second. That order
 * matters: the load takes Lock inside call_once, so a thread that held Lock while waiting for
 * another's load would never get on.
 */
#include "app/services/Settings.hpp"

#include <utility>

#include "core/text/Ascii.hpp"

namespace Varnok::Ostrel::HostServices {

namespace {

using Models::SettingsModel;

struct Holder {
    std::once_flag once;
    std::shared_ptr<SettingsModel> value;
};

struct State {
    std::mutex holderMutex;
    std::shared_ptr<Holder> holder = std::make_shared<Holder>();
    std::optional<std::string> portOverride;
};

State& TheState() {
    static State state;
    return state;
}

using Text::Ascii::IsBlank;

std::shared_ptr<Holder> CurrentHolder() {
    std::lock_guard lock(TheState().holderMutex);
    return TheState().holder;
}

}  // namespace

// Recursive, because a function run by Change already holds it and may call methods here that take
// it again.
std::recursive_mutex& Settings::Lock() {
    static std::recursive_mutex mutex;
    return mutex;
}

std::shared_ptr<SettingsModel> Settings::Values() {
    const auto holder = CurrentHolder();
    // A load that throws leaves the flag unset, so the next caller tries again.
    std::call_once(holder->once, [&] {
        std::lock_guard lock(Lock());
        holder->value = std::make_shared<SettingsModel>(SettingsModel::Load(settingsFileName, Defaults()));
    });
    return holder->value;
}

std::string Settings::Json() {
    const auto values = Values();
    std::lock_guard lock(Lock());
    return values->Json();
}

void Settings::Change(const std::function<void(SettingsModel&)>& change) {
    const auto values = Values();
    std::lock_guard lock(Lock());
    // The copy is what undoes a change that threw halfway or could not be written.
    SettingsModel before = *values;
    try {
        change(*values);
        values->SaveAndWait(settingsFileName);
    } catch (...) {
        *values = std::move(before);
        // Env comes from the process, so neither the change nor the older copy decides it.
        values->Env = SettingsModel::ProcessEnvironment();
        throw;
    }
    values->Env = SettingsModel::ProcessEnvironment();
}

void Settings::Save() {
    const auto values = Values();
    std::lock_guard lock(Lock());
    values->Save(settingsFileName);
}

void Settings::Refresh() {
    std::lock_guard lock(TheState().holderMutex);
    // A caller that still has the old record keeps it alive, but later calls of Values do not
    // return it.
    TheState().holder = std::make_shared<Holder>();
}

SettingsModel Settings::Defaults() {
    SettingsModel model;
    model.fromDefaults = true;
    model.featureFlags = SettingsModel::SettingsFeatureFlags{};
    model.auth_urls = std::vector<SettingsModel::SettingsEndpoint>{
        {"Production", "https://cloud.varnok.com/api/v3"},
        {"Canada", "https://cloud-ca.varnok.com/api/v3"},
        {"Staging", "https://cloud-staging.varnok.com/api/v3"},
        {"UAT", "https://cloud-uat.varnok.com/api/v3"},
        {"Local", "http://localhost:5001/api/v3"},
    };
    return model;
}

Communication::CommConfiguration Settings::CommConfiguration() {
    const auto values = Values();
    std::lock_guard lock(Lock());
    std::optional<std::string> port;
    {
        // Taken inside Lock here; no method takes the two in the opposite order.
        std::lock_guard overrideLock(TheState().holderMutex);
        port = TheState().portOverride;
    }
    if (!port) return Communication::CommConfiguration(*values);
    // The override goes into a copy, so a later save cannot write it to the file.
    SettingsModel copy = *values;
    copy.comport = std::move(port);
    return Communication::CommConfiguration(copy);
}

Communication::ZelRfConfiguration Settings::ZelRfConfiguration() {
    const auto values = Values();
    std::lock_guard lock(Lock());
    return Communication::ZelRfConfiguration(*values);
}

Communication::VorRfConfiguration Settings::VorRfConfiguration() {
    const auto values = Values();
    std::lock_guard lock(Lock());
    return Communication::VorRfConfiguration(*values);
}

// While a token is withheld it reads as blank here, although the file still has it.
std::map<std::string, std::optional<std::string>> Settings::DownloadFolderSettings() {
    const auto values = Values();
    std::lock_guard lock(Lock());
    return {{"downloadFolderToken", values->downloadFolderToken},
            {"downloadFolderPath", values->downloadFolderPath},
            {"downloadFolderName", values->downloadFolderName}};
}

void Settings::SaveDownloadFolder(std::string token, const std::filesystem::path& folder) {
    Change([&](SettingsModel& values) {
        values.downloadFolderToken = std::move(token);
        values.downloadFolderPath = folder.string();
        auto trimmed = folder;
        // "/data/docs/" has no file name, so its parent "/data/docs" gives the name "docs"; the
        // root gives an empty name.
        if (!trimmed.has_filename()) trimmed = trimmed.parent_path();
        values.downloadFolderName = folder == folder.root_path() ? std::string() : trimmed.filename().string();
        values.downloadFolderTokenOnFile.reset();
    });
}

void Settings::KeepDownloadFolderIdentity(Models::SettingsModel::FolderIdentity identity) {
    const auto values = Values();
    std::lock_guard lock(Lock());
    // Unlike in Change, nothing is put back should the save fail.
    values->downloadFolderIdentity = std::move(identity);
    values->Save(settingsFileName);
}

std::optional<std::string> Settings::WithholdDownloadFolderToken() {
    const auto values = Values();
    std::lock_guard lock(Lock());
    auto token = std::exchange(values->downloadFolderToken, std::string());
    // A second picker finds the token cleared already: the file's stays.
    if (!IsBlank(token)) values->downloadFolderTokenOnFile = token;
    return token;
}

void Settings::RestoreDownloadFolderToken(const std::optional<std::string>& token) {
    const auto values = Values();
    std::lock_guard lock(Lock());
    if (IsBlank(values->downloadFolderToken) && !IsBlank(token)) values->downloadFolderToken = token;
    // With a token in use again, the file needs no separate one.
    if (!IsBlank(values->downloadFolderToken)) values->downloadFolderTokenOnFile.reset();
}

void Settings::SetPortOverride(std::optional<std::string> port) {
    std::lock_guard lock(TheState().holderMutex);
    TheState().portOverride = std::move(port);
}

}  // namespace Varnok::Ostrel::HostServices
