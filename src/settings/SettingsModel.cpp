/*
 * Turns the settings record into JSON and back, keeps it in a file through SettingsStore, and
 * reaches its members by name. The JSON side runs on field tables that pair a JSON name with a
 * member pointer, so writing and reading follow the same lists; access by name uses a separate,
 * wider table. Loading first flushes queued saves, then parses the file or falls back to the given
 * defaults, and writes the result back unless an unusable file could not be moved aside. The
 * version text comes from a source function shared by the whole process and guarded by a mutex.
 */
#include "settings/SettingsModel.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <utility>

#include "core/Exceptions.hpp"
#include "core/io/FileDescriptor.hpp"
#include "core/text/Ascii.hpp"
#include "core/text/JsonText.hpp"
#include "settings/SettingsStore.hpp"

extern char** environ;

namespace Varnok::Ostrel::Models {

namespace {

using Json = nlohmann::ordered_json;
using Text = SettingsModel::Text;
using Endpoints = std::vector<SettingsModel::SettingsEndpoint>;

// Settings texts may come from anywhere in memory; a stray invalid byte must
// not make the whole answer unwritable.
std::string Dump(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }

Json Parse(std::string_view text, std::string_view subject) {
    return Varnok::Text::ParseJson<Json>(text, {.Subject = subject});
}

// Returned rather than thrown, because Refused has to hand the error back from a callback;
// WrongType throws the same error directly.
FormatException WrongTypeError(std::string_view name, std::string_view expected) {
    return FormatException(fmt::format("The settings member \"{}\" must be {}.", name, expected));
}

[[noreturn]] void WrongType(std::string_view name, std::string_view expected) { throw WrongTypeError(name, expected); }

// The refusal of a typed read whose member is not `expected`.
auto Refused(std::string_view expected) {
    // The capture copies the view and not its characters, so the text must outlive the callback.
    // The callers here pass string literals.
    return [expected](std::string_view name, const Json&) { return WrongTypeError(name, expected); };
}

// A missing member leaves the target as it was, while an explicit null empties it. Only a member
// that is present and not null goes through the typed read.
void ReadText(const Json& object, const char* name, Text& target) {
    const Json* value = Varnok::Text::JsonMember(object, name);
    if (value == nullptr) return;
    if (value->is_null())
        target.reset();
    else
        target = Varnok::Text::JsonMemberAs<std::string>(object, name, Refused("a text or null"));
}

void ReadBool(const Json& object, const char* name, bool& target) {
    // The target is assigned only when the typed read yields a value, so a switch left out of the
    // JSON keeps what the record already had.
    if (const auto value = Varnok::Text::JsonMemberAs<bool>(object, name, Refused("true or false"))) target = *value;
}

// Absent text is written as null rather than left out, and empty text stays "", so ReadText can
// tell the two apart again.
Json TextValue(const Text& text) { return text ? Json(*text) : Json(nullptr); }

// These overloads let the field templates below pick the handling by member type. They must stay
// declared above the templates, since argument-dependent lookup would not find them in this
// unnamed namespace.
void ReadMember(const Json& object, const char* name, Text& target) { ReadText(object, name, target); }
void ReadMember(const Json& object, const char* name, bool& target) { ReadBool(object, name, target); }
Json MemberValue(const Text& text) { return TextValue(text); }
Json MemberValue(bool value) { return value; }

// A run of a record's members by their JSON names, in answer order; the
// record's text is written and read from the same list.
template <class Record, class Value>
struct Field {
    const char* Name;
    // A pointer to member is bound to no object, so one constexpr table serves whichever record is
    // passed in.
    Value Record::*Member;
};

template <class Record, class Value, std::size_t N>
void WriteFields(Json& object, const Record& record, const Field<Record, Value> (&fields)[N]) {
    // Json is an ordered type, so the order of the table is the order of the members in the text.
    for (const auto& field : fields) object[field.Name] = MemberValue(record.*field.Member);
}

template <class Record, class Value, std::size_t N>
void ReadFields(const Json& object, Record& record, const Field<Record, Value> (&fields)[N]) {
    // A refused member throws with the earlier ones already set. The callers therefore read into a
    // local record and hand it on only once it is complete.
    for (const auto& field : fields) ReadMember(object, field.Name, record.*field.Member);
}

using Flags = SettingsModel::SettingsFeatureFlags;
// A switch missing from this list is neither written nor read. Changing a name here also means
// that files holding the old name no longer set the switch.
constexpr Field<Flags, bool> FlagFields[] = {
    {"devMode", &Flags::devMode},
    {"editFeatureFlags", &Flags::editFeatureFlags},
    {"endpointClearAlarms", &Flags::endpointClearAlarms},
    {"expertMode", &Flags::expertMode},
    {"testNotifications", &Flags::testNotifications},
};

using Endpoint = SettingsModel::SettingsEndpoint;
constexpr Field<Endpoint, Text> EndpointFields[] = {
    {"name", &Endpoint::name},
    {"url", &Endpoint::url},
};

using EndpointConfig = SettingsModel::SettingsEndpointConfig;
constexpr Field<EndpointConfig, Text> EndpointConfigFields[] = {
    {"RAT", &EndpointConfig::RAT},
    {"CatMBand", &EndpointConfig::CatMBand},
    {"NBIoTBand", &EndpointConfig::NBIoTBand},
    {"RegionCode", &EndpointConfig::RegionCode},
    {"Region", &EndpointConfig::Region},
};

// The record's texts between "auth_urls" and "featureFlags", and its switches after.
constexpr Field<SettingsModel, Text> ModelTextFields[] = {
    {"comport", &SettingsModel::comport},
    {"comportDescr", &SettingsModel::comportDescr},
    {"vorRfComport", &SettingsModel::vorRfComport},
    {"vorRfComportDescr", &SettingsModel::vorRfComportDescr},
    {"zelRfComport", &SettingsModel::zelRfComport},
    {"zelRfComportDescr", &SettingsModel::zelRfComportDescr},
    {"downloadFolderToken", &SettingsModel::downloadFolderToken},
    {"downloadFolderPath", &SettingsModel::downloadFolderPath},
    {"downloadFolderName", &SettingsModel::downloadFolderName},
};
// Json() writes fromDefaults as it stands, but both save methods clear it first, so the file gets
// false.
constexpr Field<SettingsModel, bool> ModelBoolFields[] = {
    {"fromDefaults", &SettingsModel::fromDefaults},
    {"loggingEnabled", &SettingsModel::loggingEnabled},
};

Json FlagsValue(const SettingsModel::SettingsFeatureFlags& flags) {
    Json value = Json::object();
    WriteFields(value, flags, FlagFields);
    return value;
}

// The caller must have checked that this is an object. Switches it does not mention keep the
// initial values of a fresh record.
SettingsModel::SettingsFeatureFlags ReadFlags(const Json& object) {
    SettingsModel::SettingsFeatureFlags flags;
    ReadFields(object, flags, FlagFields);
    return flags;
}

Json EndpointsValue(const std::optional<Endpoints>& endpoints) {
    // No list becomes null and an empty list becomes [], a difference that ReadEndpoints keeps.
    if (!endpoints) return nullptr;
    Json list = Json::array();
    for (const auto& endpoint : *endpoints) {
        Json item = Json::object();
        WriteFields(item, endpoint, EndpointFields);
        list.push_back(std::move(item));
    }
    return list;
}

void ReadEndpoints(const Json& object, const char* name, std::optional<Endpoints>& target) {
    const Json* value = Varnok::Text::JsonMember(object, name);
    if (value == nullptr) return;
    if (value->is_null()) {
        target.reset();
        return;
    }
    if (!value->is_array()) WrongType(name, "a list or null");
    // The list is collected aside and moved over at the end, so a bad item leaves the target
    // untouched. For example, [{"name":"A"}, 5] is refused at the 5 and the first endpoint is
    // dropped with it.
    Endpoints endpoints;
    for (const auto& item : *value) {
        if (!item.is_object()) WrongType(name, "a list of objects with \"name\" and \"url\"");
        SettingsModel::SettingsEndpoint endpoint;
        ReadFields(item, endpoint, EndpointFields);
        endpoints.push_back(std::move(endpoint));
    }
    target = std::move(endpoints);
}

// A function-local static is created on first use, and safely so between threads, which lets other
// static initializers set the source early.
std::mutex& VersionMutex() {
    static std::mutex mutex;
    return mutex;
}

// The reference may be used only while VersionMutex is held, as both users do.
std::function<SettingsModel::PackageVersion()>& VersionSource() {
    static std::function<SettingsModel::PackageVersion()> source;
    return source;
}

// The settable members, in declaration order.
const std::vector<std::pair<const char*, SettingsProperty::Member>>& MemberTable() {
    using M = SettingsModel;
    // An entry here makes a member reachable by name but does not put it in the JSON; that takes a
    // field table or a line in ModelValue and FromJson as well. comBaud, for one, has only this
    // entry.
    static const std::vector<std::pair<const char*, SettingsProperty::Member>> table{
        {"Env", &M::Env},
        {"auth_provider", &M::auth_provider},
        {"auth_urls", &M::auth_urls},
        {"comport", &M::comport},
        {"comportDescr", &M::comportDescr},
        {"comportEnabled", &M::comportEnabled},
        {"comBaud", &M::comBaud},
        {"comParity", &M::comParity},
        {"comDataBits", &M::comDataBits},
        {"comStopBits", &M::comStopBits},
        {"vorRfComport", &M::vorRfComport},
        {"vorRfComportDescr", &M::vorRfComportDescr},
        {"vorRfComportEnabled", &M::vorRfComportEnabled},
        {"vorRfComBaud", &M::vorRfComBaud},
        {"vorRfComParity", &M::vorRfComParity},
        {"vorRfComDataBits", &M::vorRfComDataBits},
        {"vorRfComStopBits", &M::vorRfComStopBits},
        {"zelRfComport", &M::zelRfComport},
        {"zelRfComportDescr", &M::zelRfComportDescr},
        {"zelRfComportEnabled", &M::zelRfComportEnabled},
        {"zelRfComBaud", &M::zelRfComBaud},
        {"zelRfComParity", &M::zelRfComParity},
        {"zelRfComDataBits", &M::zelRfComDataBits},
        {"zelRfComStopBits", &M::zelRfComStopBits},
        {"downloadFolderToken", &M::downloadFolderToken},
        {"downloadFolderPath", &M::downloadFolderPath},
        {"downloadFolderName", &M::downloadFolderName},
        {"featureFlags", &M::featureFlags},
        {"fromDefaults", &M::fromDefaults},
        {"loggingEnabled", &M::loggingEnabled},
        {"new_auth_urls", &M::new_auth_urls},
    };
    return table;
}

// The match is exact, including case, and an unknown name gives null. The result points into the
// static table, which never changes, so it stays valid after the call.
const SettingsProperty::Member* FindMember(std::string_view name) {
    for (const auto& [memberName, member] : MemberTable()) {
        if (name == memberName) return &member;
    }
    return nullptr;
}

}  // namespace

// --- nested records ---

std::string SettingsModel::SettingsFeatureFlags::Json() const { return Dump(FlagsValue(*this)); }

std::optional<SettingsModel::SettingsFeatureFlags> SettingsModel::SettingsFeatureFlags::FromJson(
    std::string_view json) {
    const auto value = Parse(json, JsonSubject);
    // The text null gives nothing, {} gives switches with their initial values, and any other kind
    // such as [] throws.
    if (value.is_null()) return std::nullopt;
    if (!value.is_object()) throw FormatException("The feature switches must be a JSON object.");
    return ReadFlags(value);
}

SettingsModel::SettingsEndpoint::SettingsEndpoint(Text name, Text url) : name(std::move(name)), url(std::move(url)) {}

// The parameters come in a different order from the members, region code and region first. All
// five have the same type, so the compiler would not notice swapped arguments.
SettingsModel::SettingsEndpointConfig::SettingsEndpointConfig(Text regionCode, Text region, Text rat, Text catMBand,
                                                              Text nbIotBand)
    : RAT(std::move(rat)),
      CatMBand(std::move(catMBand)),
      NBIoTBand(std::move(nbIotBand)),
      RegionCode(std::move(regionCode)),
      Region(std::move(region)) {}

std::string SettingsModel::SettingsEndpointConfig::Json() const {
    nlohmann::ordered_json value = nlohmann::ordered_json::object();
    WriteFields(value, *this, EndpointConfigFields);
    return Dump(value);
}

std::optional<SettingsModel::SettingsEndpointConfig> SettingsModel::SettingsEndpointConfig::FromJson(
    std::string_view json) {
    const auto value = Parse(json, JsonSubject);
    // As with the feature switches, null means no configuration, while {} means one whose members
    // keep their initial values.
    if (value.is_null()) return std::nullopt;
    if (!value.is_object()) throw FormatException("The endpoint configuration must be a JSON object.");
    SettingsEndpointConfig config;
    ReadFields(value, config, EndpointConfigFields);
    return config;
}

// --- the record ---

void SettingsModel::SetPackageVersionSource(std::function<PackageVersion()> source) {
    std::lock_guard lock(VersionMutex());
    VersionSource() = std::move(source);
}

std::string SettingsModel::version() const {
    std::function<PackageVersion()> source;
    {
        // The source is copied under the lock and called after its release. Calling it inside
        // would block other threads for as long as it runs, and would deadlock if it set a new
        // source itself.
        std::lock_guard lock(VersionMutex());
        source = VersionSource();
    }
    const PackageVersion v = source ? source() : PackageVersion{};
    return fmt::format("{}.{}.{}.{}", v.Major, v.Minor, v.Build, v.Revision);
}

namespace {

// Shared by FileJson, which writes this member, and ReadIdentity. The text from Json() does not
// contain it.
constexpr const char* IdentityMember = "downloadFolderIdentity";

// The statements run in the order the members take in the text, so moving one changes the output.
// The version is written for readers of the text only; FromJson does not take it back.
nlohmann::ordered_json ModelValue(const SettingsModel& model) {
    nlohmann::ordered_json value = nlohmann::ordered_json::object();
    value["auth_urls"] = EndpointsValue(model.auth_urls);
    WriteFields(value, model, ModelTextFields);
    value["featureFlags"] = model.featureFlags ? FlagsValue(*model.featureFlags) : nlohmann::ordered_json(nullptr);
    WriteFields(value, model, ModelBoolFields);
    value["version"] = model.version();
    return value;
}

// Our own record: one that is not of this shape is dropped, and the
// identity is then taken again.
std::optional<SettingsModel::FolderIdentity> ReadIdentity(const Json& value) {
    const auto* identity = Varnok::Text::JsonMember(value, IdentityMember);
    if (identity == nullptr || !identity->is_object()) return std::nullopt;
    const auto token = identity->find("token");
    const auto device = identity->find("device");
    const auto inode = identity->find("inode");
    // Each end test must come before its type test, because an end iterator may not be
    // dereferenced. Parsed whole numbers count as unsigned unless negative, so -1 or 3.0 for the
    // inode drops the whole identity.
    if (token == identity->end() || !token->is_string() || device == identity->end() || !device->is_number_unsigned() ||
        inode == identity->end() || !inode->is_number_unsigned()) {
        return std::nullopt;
    }
    return SettingsModel::FolderIdentity{token->get<std::string>(), device->get<std::uint64_t>(),
                                         inode->get<std::uint64_t>()};
}

}  // namespace

std::string SettingsModel::Json() const { return Dump(ModelValue(*this)); }

SettingsModel SettingsModel::FromJson(std::string_view json) {
    const auto value = Parse(json, "The settings text");
    // Null is refused here too, unlike in the nested records, because the result is a record and
    // not an optional.
    if (!value.is_object()) throw FormatException("The settings must be a JSON object.");
    // Members the text leaves out keep the initial values of this fresh record, not the defaults
    // that were given to Load.
    SettingsModel model;
    ReadEndpoints(value, "auth_urls", model.auth_urls);
    ReadFields(value, model, ModelTextFields);
    if (const auto* flags = Varnok::Text::JsonMember(value, "featureFlags")) {
        if (flags->is_null()) {
            model.featureFlags.reset();
        } else if (flags->is_object()) {
            model.featureFlags = ReadFlags(*flags);
        } else {
            WrongType("featureFlags", "an object or null");
        }
    }
    ReadFields(value, model, ModelBoolFields);
    // A malformed identity does not throw as the members above do, so it costs only itself and not
    // the rest of the settings.
    model.downloadFolderIdentity = ReadIdentity(value);
    return model;
}

SettingsModel::TextMap SettingsModel::ProcessEnvironment() {
    TextMap environment;
    // The array ends with a null entry, and the pointer itself may be null when there is no
    // environment. It is walked in place, so no other thread may change the environment meanwhile.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // Only the first equals sign separates, so "A=b=c" gives the name "A" and the value "b=c".
        // Entries without one are skipped, and for a repeated name the last entry wins.
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        environment.insert_or_assign(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return environment;
}

SettingsModel SettingsModel::Load(const std::string& settingsFileName, SettingsModel defaults) {
    namespace fs = std::filesystem;
    // A save still queued must land before the file is read.
    SettingsStore::Flush();
    // Copied, not moved, because the defaults are needed again below for the endpoint list and for
    // the fallback.
    SettingsModel result = defaults;
    bool rewrite = true;
    const fs::path path = SettingsStore::LocalFolder() / settingsFileName;
    std::error_code ec;
    // With the error code given, a failing check counts as no file instead of throwing. The
    // defaults then stand and the save below creates the file.
    if (fs::is_regular_file(path, ec)) {
        try {
            // Not through a link, and not waiting on what took the file's place.
            SettingsModel loaded = FromJson(IO::ReadRegular(path));
            loaded.fromDefaults = false;
            // The endpoint list comes from the defaults whatever the file holds, so a changed
            // default list takes effect with an existing file too.
            loaded.auth_urls = defaults.auth_urls;
            // Assigned only after reading and parsing have succeeded, so a throw on the way leaves
            // the result holding the defaults.
            result = std::move(loaded);
        } catch (const std::exception& e) {
            std::string line = fmt::format("The settings file '{}' is not usable ({}); the defaults are used",
                                           path.string(), e.what());
            try {
                line += fmt::format(" and the file is kept as '{}'.", SettingsStore::KeepAside(path).string());
            } catch (const std::exception& aside) {
                // Rather keep the only copy than replace it with the defaults.
                line += fmt::format("; it could not be kept aside and is left as it is: {}", aside.what());
                rewrite = false;
            }
            SettingsStore::Report(line);
            result = std::move(defaults);
        }
    }
    result.Env = ProcessEnvironment();
    // The file is written back even after a good read, so members it lacked are in it from then
    // on.
    if (rewrite) result.Save(settingsFileName);
    return result;
}

namespace {

// The JSON form the file gets: a token cleared only for an open picker is
// still the file's.
std::string FileJson(const SettingsModel& model) {
    // The change is made on a copy, so the caller's record keeps its cleared token. With a blank
    // token and "abc" remembered from the file, the file gets "abc" again; a new token "xyz" is
    // written as it is.
    SettingsModel onFile = model;
    if (model.downloadFolderTokenOnFile && Varnok::Text::Ascii::IsBlank(model.downloadFolderToken)) {
        onFile.downloadFolderToken = model.downloadFolderTokenOnFile;
    }
    auto value = ModelValue(onFile);
    if (const auto& identity = model.downloadFolderIdentity) {
        // Each inner pair starts with a string, which makes the JSON library build an object here
        // and not a list of lists. Without an identity the member is left out entirely.
        value[IdentityMember] = {{"token", identity->token}, {"device", identity->device}, {"inode", identity->inode}};
    }
    return Dump(value);
}

}  // namespace

// The two resets change the record in memory and not just the file. The text is built before the
// store receives it, so later changes to the record do not reach this write.
void SettingsModel::Save(const std::string& settingsFileName) {
    fromDefaults = false;
    Env.reset();
    SettingsStore::Write(settingsFileName, FileJson(*this));
}

// Prepares the record exactly as Save does and differs only in using the store's waiting write.
void SettingsModel::SaveAndWait(const std::string& settingsFileName) {
    fromDefaults = false;
    Env.reset();
    SettingsStore::WriteAndWait(settingsFileName, FileJson(*this));
}

// The map is sorted by name, not in declaration order. Its properties hold member pointers and no
// reference to this record, so they work with any record and may outlive this one.
std::map<std::string, SettingsProperty> SettingsModel::Properties() const {
    std::map<std::string, SettingsProperty> properties;
    for (const auto& [name, member] : MemberTable()) properties.emplace(name, SettingsProperty(name, member));
    return properties;
}

// Nothing can mean an unknown name, a member without a value or one that has no text form; the
// caller cannot tell these apart.
SettingsModel::Text SettingsModel::Item(std::string_view name) const {
    const auto* member = FindMember(name);
    if (member == nullptr) return std::nullopt;
    return SettingsProperty(std::string(name), *member).GetText(*this);
}

// Stricter than Item: an unknown name throws, and so does a member that is not text.
// "loggingEnabled" can be read as "True" through Item, but setting it here is refused with an
// ArgumentException.
void SettingsModel::SetItem(std::string_view name, std::string value) {
    const auto* member = FindMember(name);
    if (member == nullptr) {
        throw KeyNotFoundException(fmt::format("The given key '{}' was not present in the dictionary.", name));
    }
    SettingsProperty(std::string(name), *member).SetText(*this, std::move(value));
}

// --- properties ---

SettingsProperty::SettingsProperty(std::string name, Member member) : name_(std::move(name)), member_(member) {}

// Asks for the kind of the member and not for its content, so it is true for a text that is
// currently empty as well.
bool SettingsProperty::IsText() const noexcept {
    return std::holds_alternative<SettingsModel::Text SettingsModel::*>(member_);
}

bool SettingsProperty::IsBoolean() const noexcept {
    return std::holds_alternative<bool SettingsModel::*>(member_) ||
           std::holds_alternative<std::optional<bool> SettingsModel::*>(member_);
}

SettingsModel::Text SettingsProperty::GetText(const SettingsModel& model) const {
    // The visitor is instantiated once per member type, and the constexpr branches keep only the
    // code that fits that type. The declared return type is needed because the branches return
    // different types.
    return std::visit(
        [&](auto pointer) -> Text {
            const auto& value = model.*pointer;
            using V = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<V, Text>) {
                return value;
            } else if constexpr (std::is_same_v<V, bool>) {
                // The words are capitalised here, unlike the true and false of the JSON form.
                return std::string(value ? "True" : "False");
            } else if constexpr (std::is_same_v<V, std::optional<bool>>) {
                if (!value) return std::nullopt;
                return std::string(*value ? "True" : "False");
            } else {
                // Lists, maps and the switches record have no text form, so they read as nothing
                // instead of failing.
                return std::nullopt;
            }
        },
        member_);
}

void SettingsProperty::SetText(SettingsModel& model, std::string value) const {
    const auto* pointer = std::get_if<SettingsModel::Text SettingsModel::*>(&member_);
    if (pointer == nullptr) {
        throw ArgumentException(fmt::format("The setting '{}' does not hold text.", name_), "value");
    }
    // The variant yields a pointer to the stored member pointer, so it is dereferenced once before
    // being applied to the model.
    model.** pointer = std::move(value);
}

// Both boolean kinds are accepted. For an optional one, setting false stores a value, which is
// different from Clear leaving it empty.
void SettingsProperty::SetBoolean(SettingsModel& model, bool value) const {
    if (const auto* plain = std::get_if<bool SettingsModel::*>(&member_)) {
        model.** plain = value;
    } else if (const auto* optional = std::get_if<std::optional<bool> SettingsModel::*>(&member_)) {
        model.** optional = value;
    } else {
        throw ArgumentException(fmt::format("The setting '{}' does not hold a boolean.", name_), "value");
    }
}

// A plain switch has no empty state and becomes false, while an optional one becomes empty. Any
// other member type added to the variant needs a reset() of its own, or this will not compile.
void SettingsProperty::Clear(SettingsModel& model) const {
    std::visit(
        [&](auto pointer) {
            auto& value = model.*pointer;
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, bool>) {
                value = false;
            } else {
                value.reset();
            }
        },
        member_);
}

}  // namespace Varnok::Ostrel::Models
