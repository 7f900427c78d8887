/*
 * Keeps collector databases and code lists as objects in the file store, each under a key built
 * from a checked id, and waits for each store call before going on. SaveCurrent reads the whole
 * stream, packs it as a one-entry zip and uploads it; LoadCurrent downloads that object and
 * extracts the entry to a new temporary file. Incoming copies are stored unzipped under their
 * upload time, and a mutex with the last ticks of each user keeps those times rising within one
 * instance. Codes are written as one JSON object per line and read back line by line.
 */
#include "devicedata/state/CollectionDeviceStateDataService.hpp"

#include <fmt/format.h>
#include <zip.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"
#include "core/io/MemoryStream.hpp"
#include "core/services/DateTimeProvider.hpp"
#include "core/text/DateText.hpp"
#include "core/text/JsonText.hpp"
#include "devicedata/local/Guid.hpp"
#include "devicedata/settings/LibrarySettings.hpp"
#include "devicedata/settings/ObjectKeys.hpp"

namespace Varnok::Devices::Services {
namespace {

// Zip writes this name and Unzip looks it up, so changing it would make archives already stored
// fail to load.
constexpr const char* EntryName = "Current.data";

// Copies the text before zip_error_fini, because the string belongs to the error object and goes
// with it.
[[noreturn]] void ThrowZip(std::string_view what, zip_error_t* error) {
    const std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    throw IOException(fmt::format("{}: {}", what, text));
}

// Rewinds first, so the content is read in full wherever the caller left the position; the stream
// must therefore be able to seek.
std::vector<std::uint8_t> ReadAll(IO::Stream& data) {
    data.SetPosition(0);
    IO::MemoryStream copy;
    data.CopyTo(copy);
    return copy.ToArray();
}

// Builds the archive in memory: the buffer source receives it on zip_close and is then read back.
// libzip does not copy `content`, which must stay alive until zip_close has compressed it.
std::vector<std::uint8_t> Zip(const std::vector<std::uint8_t>& content) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) ThrowZip("Creating the archive failed", &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        ThrowZip("Creating the archive failed", &error);
    }
    // zip_close drops the archive's own reference to the source; this extra one keeps the buffer
    // alive so it can be read afterwards.
    zip_source_keep(buffer);
    zip_source_t* entry = zip_source_buffer(archive, content.data(), content.size(), 0);
    const auto index = entry ? zip_file_add(archive, EntryName, entry, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0 ||
        zip_close(archive) != 0) {
        // A successful zip_file_add takes over the entry source, so it is freed here only when the
        // add failed.
        if (index < 0 && entry) zip_source_free(entry);
        // The text belongs to the archive and has to be copied before zip_discard frees it.
        const std::string text = zip_strerror(archive);
        zip_discard(archive);
        zip_source_free(buffer);
        throw IOException(fmt::format("Writing the archive failed: {}", text));
    }
    std::vector<std::uint8_t> bytes;
    if (zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        bytes.resize(static_cast<std::size_t>(zip_source_tell(buffer)));
        zip_source_seek(buffer, 0, SEEK_SET);
        const auto read = zip_source_read(buffer, bytes.data(), bytes.size());
        zip_source_close(buffer);
        // A short or failed read empties the result, so that it ends in the same exception as a
        // failed open.
        if (read < 0 || static_cast<std::size_t>(read) != bytes.size()) bytes.clear();
    }
    zip_source_free(buffer);
    if (bytes.empty()) throw IOException("Reading the written archive failed.");
    return bytes;
}

// Copies the entry out in chunks, reading straight from `bytes`, which must stay alive until the
// archive is closed.
void Unzip(const std::vector<std::uint8_t>& bytes, const std::filesystem::path& target) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) ThrowZip("Opening the archive failed", &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        zip_source_free(source);
        ThrowZip("Opening the archive failed", &error);
    }
    // Closes the archive on every exit from here on, the throws included; zip_discard also
    // releases the source.
    struct Closer {
        zip_t* a;
        ~Closer() { zip_discard(a); }
    } closer{archive};
    const auto index = zip_name_locate(archive, EntryName, 0);
    if (index < 0) throw IOException("The archive holds no entry Current.data.");
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (!file) throw IOException(fmt::format("Opening Current.data failed: {}", zip_strerror(archive)));
    // A new file only: an existing one is never overwritten.
    std::FILE* out = std::fopen(target.c_str(), "wbx");
    if (!out) {
        zip_fclose(file);
        throw IOException(fmt::format("Creating '{}' failed.", target.string()));
    }
    std::vector<char> chunk(65536);
    bool ok = true;
    for (;;) {
        const auto n = zip_fread(file, chunk.data(), chunk.size());
        // A negative count is a read error and zero the end of the entry; both leave the loop, but
        // only the first marks a failure.
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (std::fwrite(chunk.data(), 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n)) {
            ok = false;
            break;
        }
    }
    zip_fclose(file);
    // fclose stands before `ok` so that it runs after a failure too. It also flushes, so a write
    // error may first show here.
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::error_code ignored;
        // The error_code form does not throw on a failed removal, which would hide the exception
        // below.
        std::filesystem::remove(target, ignored);
        throw IOException("Extracting Current.data failed.");
    }
}

}  // namespace

FileStoreCollectionDeviceStateDataService::FileStoreCollectionDeviceStateDataService(
    std::shared_ptr<IFileStore> fileStore, std::shared_ptr<Varnok::Services::ISettingsProvider> settings)
    : FileStoreCollectionDeviceStateDataService(std::move(fileStore), std::move(settings),
                                                std::make_shared<Varnok::Services::DateTimeProvider>()) {}

FileStoreCollectionDeviceStateDataService::FileStoreCollectionDeviceStateDataService(
    std::shared_ptr<IFileStore> fileStore, std::shared_ptr<Varnok::Services::ISettingsProvider> settings,
    std::shared_ptr<Varnok::Services::ITimeProvider> time)
    : fileStore_(std::move(fileStore)), settings_(std::move(settings)), time_(std::move(time)) {
    // The members are tested because the parameters have already been moved from.
    if (!fileStore_) throw ArgumentNullException("fileStore");
    if (!settings_) throw ArgumentNullException("settings");
    if (!time_) throw ArgumentNullException("time");
}

std::optional<std::string> FileStoreCollectionDeviceStateDataService::FileBucket() const {
    return settings_->Get(LibrarySettings::CollectorDatabaseBucket);
}

// The id "u1" gives "user-databases/u1/Current.zip".
std::string FileStoreCollectionDeviceStateDataService::GetCurrentLocation(const std::string& userId) {
    ObjectKeys::RequireSafeSegment(userId, "userId");
    return fmt::format("user-databases/{}/Current.zip", userId);
}

std::string FileStoreCollectionDeviceStateDataService::GetCodeLocation(const std::string& utilityId) {
    ObjectKeys::RequireSafeSegment(utilityId, "utilityId");
    return fmt::format("utility-databases/{}/codes.json", utilityId);
}

void FileStoreCollectionDeviceStateDataService::DeleteCurrent(const std::string& userId) {
    const auto key = GetCurrentLocation(userId);
    fileStore_->DeleteFileAsync(FileBucket(), key).get();
}

bool FileStoreCollectionDeviceStateDataService::DoesCurrentExist(const std::string& userId) {
    const auto key = GetCurrentLocation(userId);
    return fileStore_->ExistsAsync(FileBucket(), key).get();
}

std::map<std::string, std::string> FileStoreCollectionDeviceStateDataService::GetCurrentMetaData(
    const std::string& userId) {
    const auto key = GetCurrentLocation(userId);
    return fileStore_->GetMetaDataAsync(FileBucket(), key).get();
}

std::optional<std::filesystem::path> FileStoreCollectionDeviceStateDataService::LoadCurrent(const std::string& userId) {
    const auto key = GetCurrentLocation(userId);
    // Read once, so that the existence check and the download address the same bucket.
    const auto bucket = FileBucket();
    if (!fileStore_->ExistsAsync(bucket, key).get()) return std::nullopt;
    IO::MemoryStream buffer;
    fileStore_->GetFileAsync(bucket, key, buffer).get();
    const auto target = std::filesystem::temp_directory_path() / Local::NewGuidText();
    // Unzip removes a partly written file itself, so nothing needs deleting here when it throws.
    Unzip(buffer.Buffer(), target);
    return target;
}

// The archive is complete in memory before the upload begins, so a failure to read or compress
// never reaches the store.
void FileStoreCollectionDeviceStateDataService::SaveCurrent(const std::string& userId, IO::Stream& data) {
    const auto key = GetCurrentLocation(userId);
    IO::MemoryStream buffer(Zip(ReadAll(data)));
    fileStore_->WriteFileAsync(FileBucket(), key, buffer).get();
}

// The stream is read before the lock is taken, but the lock is held through the upload: copies
// saved through one instance go up one at a time, those of different users too.
void FileStoreCollectionDeviceStateDataService::SaveIncomming(const std::string& userId, IO::Stream& data) {
    ObjectKeys::RequireSafeSegment(userId, "userId");
    const auto bucket = FileBucket();
    IO::MemoryStream buffer(ReadAll(data));
    std::lock_guard<std::mutex> guard(incomingMutex_);
    // Two copies within one tick of the clock must not share a key: the later
    // one moves on by a tick until its key is free.
    auto when = DateTime::SpecifyKind(time_->UtcNow(), DateTimeKind::Utc);
    // With last ticks of 500 and a clock at 498 the copy takes 501, so a user's times keep rising
    // even when the clock steps back.
    if (const auto last = lastIncoming_.find(userId); last != lastIncoming_.end() && when.Ticks() <= last->second)
        when = DateTime(last->second + 1, DateTimeKind::Utc);
    // Captures `when` by reference, so each call formats its present value; the loop below depends
    // on that.
    auto key = [&] { return fmt::format("user-databases/{}/{}.sdf", userId, Text::FullRoundTripDateText(when)); };
    while (fileStore_->ExistsAsync(bucket, key()).get()) when = when.AddTicks(1);
    fileStore_->WriteFileAsync(bucket, key(), buffer).get();
    // Recorded only after the upload succeeded, so a failed copy does not move the user's last
    // time on.
    lastIncoming_[userId] = when.Ticks();
}

// An empty `codes` is stored as an empty text, which GetCodes reads back as no codes.
void FileStoreCollectionDeviceStateDataService::SaveCodes(const std::string& utilityId,
                                                          const std::vector<Model::Code>& codes) {
    const auto key = GetCodeLocation(utilityId);
    std::string text;
    for (const auto& code : codes) {
        nlohmann::ordered_json json = nlohmann::ordered_json::object();
        json["Id"] = code.Id;
        // An absent text is written as null, which GetCodes turns back into an absent one.
        json["Value"] = code.Value ? nlohmann::ordered_json(*code.Value) : nlohmann::ordered_json();
        json["Type"] = code.Type ? nlohmann::ordered_json(*code.Type) : nlohmann::ordered_json();
        // Invalid UTF-8 is replaced instead of throwing. JSON escapes line breaks inside the
        // texts, so each code stays on one line.
        text += json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        text += "\r\n";
    }
    IO::MemoryStream buffer(std::vector<std::uint8_t>(text.begin(), text.end()));
    fileStore_->WriteFileAsync(FileBucket(), key, buffer).get();
}

// A missing object gives an empty list, not an error; a single bad line fails the whole call.
std::vector<std::optional<Model::Code>> FileStoreCollectionDeviceStateDataService::GetCodes(
    const std::string& utilityId) {
    const auto key = GetCodeLocation(utilityId);
    const auto bucket = FileBucket();
    std::vector<std::optional<Model::Code>> codes;
    if (!fileStore_->ExistsAsync(bucket, key).get()) return codes;
    IO::MemoryStream buffer;
    fileStore_->GetFileAsync(bucket, key, buffer).get();
    std::string_view text(reinterpret_cast<const char*>(buffer.Buffer().data()), buffer.Buffer().size());
    while (!text.empty()) {
        const auto end = text.find_first_of("\r\n");
        const auto line = text.substr(0, end);
        if (line.empty()) {
            codes.emplace_back();
        } else {
            nlohmann::json json;
            try {
                json = Varnok::Text::ParseJson<nlohmann::json>(line);
            } catch (const nlohmann::json::parse_error&) {
                // Refused below as a line that is no code.
            }
            // A failed parse leaves `json` null, so broken JSON and valid JSON of another kind,
            // such as 5, end in the same exception.
            if (!json.is_object()) throw FormatException(fmt::format("The code line '{}' is not a code.", line));
            Model::Code code;
            try {
                // A missing member and a null are treated alike and leave the field's default: the
                // line "{}" gives a code with Id 0 and no texts.
                const auto given = [&](std::string_view name) {
                    const auto* value = Varnok::Text::JsonMember(json, name);
                    return value != nullptr && !value->is_null() ? value : nullptr;
                };
                if (const auto* id = given("Id")) code.Id = id->get<std::int32_t>();
                if (const auto* value = given("Value")) code.Value = value->get<std::string>();
                if (const auto* type = given("Type")) code.Type = type->get<std::string>();
            } catch (const nlohmann::json::exception& e) {
                // A member of the wrong type, such as text for "Id", is turned into the same
                // exception type as a line that is no code.
                throw FormatException(e.what());
            }
            codes.push_back(std::move(code));
        }
        if (end == std::string_view::npos) break;
        // Takes "\r\n" as one break: for "a\r\nb", end is 1 and three characters go, leaving "b".
        // Removing only one would leave the "\n" to be read as an empty line.
        text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
    }
    return codes;
}

}  // namespace Varnok::Devices::Services
