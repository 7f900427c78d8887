#pragma once
// The application's settings record. Its JSON form is both the settings file
// and the answer of the settings module; some members live in memory only.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Varnok::Ostrel::Models {

class SettingsProperty;

class SettingsModel {
public:
    using Text = std::optional<std::string>;
    using TextMap = std::map<std::string, std::string>;

    // The front end's feature switches; the native side only stores them.
    struct SettingsFeatureFlags {
        bool devMode = false;
        bool editFeatureFlags = false;
        bool endpointClearAlarms = false;
        bool expertMode = false;
        bool testNotifications = false;

        // What a refusal of the front end's text calls it.
        static constexpr std::string_view JsonSubject = "The feature switches text";

        std::string Json() const;
        // Switches missing from the text are false; the literal null gives none.
        static std::optional<SettingsFeatureFlags> FromJson(std::string_view json);

        bool operator==(const SettingsFeatureFlags&) const = default;
    };

    // A cloud environment offered to the front end for its own sign-in.
    struct SettingsEndpoint {
        Text name;
        Text url;

        SettingsEndpoint() = default;
        SettingsEndpoint(Text name, Text url);

        bool operator==(const SettingsEndpoint&) const = default;
    };

    // A cellular endpoint's radio configuration for one region.
    struct SettingsEndpointConfig {
        Text RAT;
        Text CatMBand;
        Text NBIoTBand;
        Text RegionCode;
        Text Region;

        SettingsEndpointConfig() = default;
        SettingsEndpointConfig(Text regionCode, Text region, Text rat, Text catMBand, Text nbIotBand);

        static constexpr std::string_view JsonSubject = "The configuration text";

        std::string Json() const;
        // The literal null gives none.
        static std::optional<SettingsEndpointConfig> FromJson(std::string_view json);

        bool operator==(const SettingsEndpointConfig&) const = default;
    };

    // The running package's version; the host installs its source at start-up.
    struct PackageVersion {
        std::uint32_t Major = 0;
        std::uint32_t Minor = 0;
        std::uint32_t Build = 0;
        std::uint32_t Revision = 0;
    };
    static void SetPackageVersionSource(std::function<PackageVersion()> source);

    // Members in declaration order; that order is also the order of the JSON
    // form. Members marked "memory" never appear in it.
    std::optional<TextMap> Env;  // memory
    Text auth_provider;          // memory
    std::optional<std::vector<SettingsEndpoint>> auth_urls;
    Text comport;
    Text comportDescr;
    std::optional<bool> comportEnabled;  // memory
    Text comBaud;                        // memory
    Text comParity;                      // memory
    Text comDataBits;                    // memory
    Text comStopBits;                    // memory
    Text vorRfComport;
    Text vorRfComportDescr;
    std::optional<bool> vorRfComportEnabled;  // memory
    Text vorRfComBaud;                        // memory
    Text vorRfComParity;                      // memory
    Text vorRfComDataBits;                    // memory
    Text vorRfComStopBits;                    // memory
    Text zelRfComport;
    Text zelRfComportDescr;
    std::optional<bool> zelRfComportEnabled;  // memory
    Text zelRfComBaud;                        // memory
    Text zelRfComParity;                      // memory
    Text zelRfComDataBits;                    // memory
    Text zelRfComStopBits;                    // memory
    Text downloadFolderToken;
    Text downloadFolderPath;
    Text downloadFolderName;
    // While a folder picker has the token above cleared, the file keeps this one.
    Text downloadFolderTokenOnFile;  // memory
    // The folder a download folder token named when it was picked or first
    // resolved, so that another one put in its place is told apart. In the
    // file only ("downloadFolderIdentity"), never in the JSON form.
    struct FolderIdentity {
        std::string token;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        bool operator==(const FolderIdentity&) const = default;
    };
    std::optional<FolderIdentity> downloadFolderIdentity;
    std::optional<SettingsFeatureFlags> featureFlags;
    bool fromDefaults = false;
    bool loggingEnabled = false;
    std::optional<std::vector<SettingsEndpoint>> new_auth_urls;  // memory

    // "major.minor.build.revision" of the running package, read afresh each time.
    std::string version() const;

    // The JSON form, indented.
    std::string Json() const;

    // Reads the JSON form strictly; members of other names, "version" and the
    // in-memory members are ignored. Fails with FormatException on text that
    // is not a JSON object or holds a value of the wrong type.
    static SettingsModel FromJson(std::string_view json);

    // The record of the named file in the local folder (SettingsStore), or
    // `defaults` when there is none; a file that cannot be read or parsed is
    // kept aside under a new name and reported. Sets Env and starts a save of
    // the result. Never fails.
    static SettingsModel Load(const std::string& settingsFileName, SettingsModel defaults);
    // Sets fromDefaults to false, clears Env, and queues the JSON form as it
    // is now for the one writer of the file (with downloadFolderTokenOnFile in
    // place of a blank token); returns at once.
    void Save(const std::string& settingsFileName);
    // As Save, but returns once the file is written; fails with IOException
    // when it cannot be.
    void SaveAndWait(const std::string& settingsFileName);
    // The process's environment variables.
    static TextMap ProcessEnvironment();

    // Every member that can be read and written, by its exact name.
    std::map<std::string, SettingsProperty> Properties() const;

    // The named member as text (booleans as "True"/"False"); none for an
    // unknown name, an absent value or a member that is not text or boolean.
    Text Item(std::string_view name) const;
    // Stores text into the named member: KeyNotFoundException for an unknown
    // name, ArgumentException for a member that does not hold text.
    void SetItem(std::string_view name, std::string value);

    bool operator==(const SettingsModel&) const = default;
};

// One settable member of the settings record, independent of any instance.
class SettingsProperty {
public:
    using Member =
        std::variant<SettingsModel::Text SettingsModel::*, bool SettingsModel::*, std::optional<bool> SettingsModel::*,
                     std::optional<SettingsModel::TextMap> SettingsModel::*,
                     std::optional<std::vector<SettingsModel::SettingsEndpoint>> SettingsModel::*,
                     std::optional<SettingsModel::SettingsFeatureFlags> SettingsModel::*>;

    SettingsProperty(std::string name, Member member);

    const std::string& Name() const noexcept { return name_; }
    bool IsText() const noexcept;
    // A plain or optional boolean.
    bool IsBoolean() const noexcept;

    SettingsModel::Text GetText(const SettingsModel& model) const;
    // ArgumentException unless the member holds text.
    void SetText(SettingsModel& model, std::string value) const;
    // ArgumentException unless the member is a boolean.
    void SetBoolean(SettingsModel& model, bool value) const;
    // Makes the member absent; plain booleans become false.
    void Clear(SettingsModel& model) const;

private:
    std::string name_;
    Member member_;
};

}  // namespace Varnok::Ostrel::Models
