/*
 * Maps buckets and keys to files and keeps length, ETag and inode in a JSON file next to each
 * object. Public methods turn bucket and key into a path through ObjectPath or BucketFolder, which
 * refuse unsuitable names before the disk is touched. Writes meet in Store and reads of objects in
 * Read. The cache serves just the GetFileAsync overload with a timeout; Store and DeleteFileAsync
 * drop the entry they make stale. The lambdas capture by reference, which relies on Completed
 * running them before it returns.
 */
#include "devicedata/local/DirectoryFileStore.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"
#include "core/io/AtomicFile.hpp"
#include "core/io/FileDescriptor.hpp"
#include "core/io/MemoryStream.hpp"
#include "core/text/JsonText.hpp"
#include "devicedata/local/Guid.hpp"
#include "devicedata/settings/Completed.hpp"
#include "devicedata/settings/ObjectKeys.hpp"

namespace Varnok::Devices::Local {
namespace fs = std::filesystem;
using OrderedJson = nlohmann::ordered_json;

namespace {

// The temporary mark counts anywhere in a name, the metadata suffix just at its end:
// "a.ostrel-meta" is the store's own, "a.ostrel-meta.txt" is an ordinary key.
bool IsOwnName(std::string_view name) {
    return name.find(DirectoryFileStore::TemporaryMark) != std::string_view::npos ||
           (name.size() >= DirectoryFileStore::MetadataSuffix.size() &&
            name.substr(name.size() - DirectoryFileStore::MetadataSuffix.size()) == DirectoryFileStore::MetadataSuffix);
}

fs::path MetadataPath(const fs::path& object) { return fs::path(object).concat(DirectoryFileStore::MetadataSuffix); }

// Placed in the target's own folder so that the later rename stays within one file system, where
// it can replace the target in one step. For "a.bin" the name is ".a.bin.ostrel-tmp-" and a new
// GUID, so concurrent writers of one key do not share a file.
fs::path TemporaryPath(const fs::path& target) {
    return target.parent_path() /
           fmt::format(".{}{}{}", target.filename().string(), DirectoryFileStore::TemporaryMark, NewGuidText());
}

[[noreturn]] void ThrowIo(std::string_view what, const fs::path& path, int error) {
    throw IOException(fmt::format("{} '{}' failed: {}", what, path.string(), std::strerror(error)));
}

// The MD5 of a byte stream as lower-case hex, as the object's ETag.
class Md5 {
public:
    Md5() : context_(EVP_MD_CTX_new()) {
        if (context_ == nullptr || EVP_DigestInit_ex(context_, EVP_md5(), nullptr) != 1) {
            // Freed here because the destructor does not run for an object whose constructor
            // throws; freeing a null context is allowed.
            EVP_MD_CTX_free(context_);
            throw InvalidOperationException("MD5 digest failed.");
        }
    }
    // The class owns a raw context, so a copy would free it twice.
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;
    ~Md5() { EVP_MD_CTX_free(context_); }

    void Update(std::span<const std::uint8_t> bytes) { EVP_DigestUpdate(context_, bytes.data(), bytes.size()); }
    // Finishes the digest, so call it once and make no Update after it. Each byte gives two
    // digits, 0x0a becoming "0a", 32 characters in all.
    std::string Hex() {
        std::array<unsigned char, 16> digest{};
        unsigned int size = 0;
        EVP_DigestFinal_ex(context_, digest.data(), &size);
        std::string hex;
        for (unsigned char b : digest) hex += fmt::format("{:02x}", b);
        return hex;
    }

private:
    EVP_MD_CTX* context_;
};

// Ties the metadata to the object file it was written for: a crash between
// the two renames leaves them naming different files.
constexpr const char* ObjectInodeMember = "Object-Inode";

// The length is stored as text because GetMetaDataAsync hands out string members alone.
OrderedJson Metadata(std::uint64_t length, std::string etag) {
    OrderedJson meta = OrderedJson::object();
    meta["Content-Length"] = std::to_string(length);
    meta["ETag"] = std::move(etag);
    return meta;
}

// The whole file; none when it does not exist.
std::optional<std::vector<std::uint8_t>> ReadPath(const fs::path& path) {
    IO::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        // ENOTDIR also means absent: for key "a/b" it arises when "a" is a file. Other errors,
        // such as denied access, throw and are not mistaken for a missing file.
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        ThrowIo("Opening", path, errno);
    }
    const std::string bytes = IO::ReadAll(fd.Get(), path);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

[[noreturn]] void ThrowMissing(const Bucket& bucket, const std::string& key) {
    throw KeyNotFoundException(fmt::format("The object '{}' does not exist in bucket '{}'.", key, *bucket));
}

}  // namespace

DirectoryFileStore::DirectoryFileStore(fs::path root, const Services::IMonotonicClock& clock)
    : root_(std::move(root)), clock_(clock) {}

fs::path DirectoryFileStore::BucketFolder(const Bucket& bucket) const {
    // Later code dereferences the bucket without a test of its own, so this check has to come
    // first on every path.
    if (!bucket) throw ArgumentNullException("bucket");
    ObjectKeys::RequireSafeSegment(*bucket, "bucket");
    if (IsOwnName(*bucket)) throw ArgumentException(fmt::format("The bucket '{}' is not allowed.", *bucket), "bucket");
    return root_ / *bucket;
}

fs::path DirectoryFileStore::ObjectPath(const Bucket& bucket, const std::string& key) const {
    ObjectKeys::RequireSafeKey(key);
    // Checks folder names as well as the last segment. For "a/b" the segments start at 0 and 2,
    // and start then becomes 4, past the size of 3, which ends the loop; min turns "no more
    // slashes" into the key's end.
    for (std::size_t start = 0; start <= key.size();) {
        const auto end = std::min(key.find('/', start), key.size());
        if (IsOwnName(std::string_view(key).substr(start, end - start)))
            throw ArgumentException(fmt::format("The object key '{}' is not allowed.", key), "key");
        start = end + 1;
    }
    return BucketFolder(bucket) / key;
}

std::vector<std::uint8_t> DirectoryFileStore::Read(const Bucket& bucket, const std::string& key) const {
    auto bytes = ReadPath(ObjectPath(bucket, key));
    if (!bytes) ThrowMissing(bucket, key);
    return std::move(*bytes);
}

// Streams the data, from where the stream stands, in chunks of up to 64 KiB into a temporary file,
// working out length and MD5 on the way, so the object is not held in memory whole. Nothing under
// the final names changes until both temporary files are written.
void DirectoryFileStore::Store(const Bucket& bucket, const std::string& key, IO::Stream& data) {
    const auto path = ObjectPath(bucket, key);
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) throw IOException(fmt::format("Creating '{}' failed: {}", path.parent_path().string(), error.message()));
    std::uint64_t length = 0;
    Md5 md5;
    IO::TemporaryFile object(TemporaryPath(path));
    std::array<std::uint8_t, 65536> buffer{};
    for (;;) {
        const auto count = data.Read(std::span<std::uint8_t>(buffer));
        if (count <= 0) break;
        const auto chunk = std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(count));
        md5.Update(chunk);
        length += chunk.size();
        object.Write(std::string_view(reinterpret_cast<const char*>(chunk.data()), chunk.size()));
    }
    object.Flush();
    struct stat status {};
    // A rename keeps the inode, so the number taken from the temporary file is the one the object
    // will have under its final name.
    if (::fstat(object.Descriptor(), &status) != 0) ThrowIo("Reading", object.Path(), errno);
    auto meta = Metadata(length, md5.Hex());
    meta[ObjectInodeMember] = static_cast<std::uint64_t>(status.st_ino);
    const auto metadataPath = MetadataPath(path);
    IO::TemporaryFile metadata(TemporaryPath(metadataPath));
    metadata.Write(meta.dump());
    // Metadata goes first. A crash before the object's rename leaves an inode that does not match
    // the old object, which GetMetaDataAsync notices. In the reverse order, old metadata without
    // an inode could be left beside a new object and be believed.
    metadata.Replace(metadataPath);
    object.Replace(path);
    // Comes after the rename: dropped earlier, the entry could be filled again with the old bytes
    // in between.
    Forget(bucket, key);
}

void DirectoryFileStore::Forget(const Bucket& bucket, const std::string& key) {
    std::lock_guard<std::mutex> guard(cacheMutex_);
    cache_.erase({*bucket, key});
}

std::future<bool> DirectoryFileStore::ExistsAsync(const Bucket& bucket, const std::string& key) {
    // A key that names just a folder, such as "a" when only "a/b" is stored, gives false.
    return Completed([&] { return fs::is_regular_file(ObjectPath(bucket, key)); });
}

std::future<void> DirectoryFileStore::DeleteFileAsync(const Bucket& bucket, const std::string& key) {
    return Completed([&] {
        const auto path = ObjectPath(bucket, key);
        std::error_code error;
        // Removing a file that is not there sets no error, so deleting an absent object succeeds.
        fs::remove(path, error);
        if (error) throw IOException(fmt::format("Deleting '{}' failed: {}", path.string(), error.message()));
        // The object goes first because metadata alone does not count as an object. A failure here
        // is not reported; a later Store of the key replaces what is left.
        fs::remove(MetadataPath(path), error);
        Forget(bucket, key);
    });
}

std::future<std::vector<std::uint8_t>> DirectoryFileStore::GetFileAsync(const Bucket& bucket, const std::string& key) {
    return Completed([&] { return Read(bucket, key); });
}

std::future<std::vector<std::uint8_t>> DirectoryFileStore::GetFileAsync(
    const Bucket& bucket, const std::string& key, std::optional<Services::Milliseconds> cachingTimeout) {
    return Completed([&] {
        // Called for its checks alone: a cache hit never reaches Read, and the lookup dereferences
        // the bucket.
        ObjectPath(bucket, key);
        // Taken before the read, so the time spent loading counts towards the copy's age.
        const auto now = clock_.NowMilliseconds();
        if (cachingTimeout) {
            std::lock_guard<std::mutex> guard(cacheMutex_);
            const auto found = cache_.find({*bucket, key});
            // The limit is inclusive: loaded at 1000 with a timeout of 500, the copy serves until
            // 1500 and is read anew at 1501. Without a timeout the lookup is skipped, but the
            // fresh bytes are still cached below.
            if (found != cache_.end() && now - found->second.LoadedAt <= cachingTimeout->count())
                return found->second.Bytes;
        }
        // Read without the lock, so a slow disk does not hold up other keys; two callers may then
        // load the same object, and the later one's copy stays.
        auto bytes = Read(bucket, key);
        std::lock_guard<std::mutex> guard(cacheMutex_);
        cache_[{*bucket, key}] = Cached{bytes, now};
        return bytes;
    });
}

std::future<void> DirectoryFileStore::GetFileAsync(const Bucket& bucket, const std::string& key,
                                                   IO::Stream& destinationStream) {
    // The object is read whole first, so a missing one throws before anything reaches the
    // destination.
    return Completed([&] { destinationStream.Write(Read(bucket, key)); });
}

std::future<std::map<std::string, std::string>> DirectoryFileStore::GetMetaDataAsync(const Bucket& bucket,
                                                                                     const std::string& key) {
    return Completed([&] {
        const auto path = ObjectPath(bucket, key);
        if (!fs::is_regular_file(path)) ThrowMissing(bucket, key);
        std::map<std::string, std::string> meta;
        const auto bytes = ReadPath(MetadataPath(path));
        // An object without a metadata file is valid and gives an empty map.
        if (!bytes) return meta;
        OrderedJson json;
        try {
            json = Varnok::Text::ParseJson<OrderedJson>(
                std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        } catch (const OrderedJson::parse_error&) {
            // Refused below as damaged.
        }
        if (!json.is_object()) throw IOException(fmt::format("The metadata of '{}' is damaged.", key));
        // Metadata of a store written before it named its object is taken as it is.
        const auto* inode = Varnok::Text::JsonMember(json, ObjectInodeMember);
        struct stat status {};
        // An inode that is no unsigned number, or an object that cannot be examined, is treated
        // like a mismatch.
        if (inode != nullptr && (!inode->is_number_unsigned() || ::stat(path.c_str(), &status) != 0 ||
                                 inode->get<std::uint64_t>() != static_cast<std::uint64_t>(status.st_ino))) {
            // Written for another object file: worked out again from the object itself.
            const auto object = Read(bucket, key);
            Md5 md5;
            md5.Update(object);
            // Replaces the metadata for this answer only; the file on disk stays as it is, so the
            // next call works it out again.
            json = Metadata(object.size(), md5.Hex());
        }
        for (const auto& [name, value] : json.items())
            if (value.is_string()) meta[name] = value.get<std::string>();
        return meta;
    });
}

std::future<std::vector<std::string>> DirectoryFileStore::ListFilesAsync(const Bucket& bucket,
                                                                         const std::string& prefix) {
    return Completed([&] {
        const auto folder = BucketFolder(bucket);
        std::vector<std::string> keys;
        std::error_code error;
        // A bucket that nothing was written to has no folder and lists as empty.
        if (!fs::is_directory(folder, error)) return keys;
        for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it);
             it.increment(error)) {
            if (!it->is_regular_file() || IsOwnName(it->path().filename().string())) continue;
            auto key = it->path().lexically_relative(folder).generic_string();
            // The prefix is compared as plain text, not by folder: "a/b" matches both "a/b/c" and
            // "a/bc".
            if (key.starts_with(prefix)) keys.push_back(std::move(key));
        }
        // An error ends the loop as well, so it is tested here and a partial list is not returned
        // as complete.
        if (error) throw IOException(fmt::format("Listing '{}' failed: {}", folder.string(), error.message()));
        // Directory iteration has no defined order; sorting makes the result repeatable.
        std::sort(keys.begin(), keys.end());
        return keys;
    });
}

std::future<void> DirectoryFileStore::WriteFileAsync(const Bucket& bucket, const std::string& key,
                                                     const fs::path& path) {
    return Completed([&] {
        // Refuses a bad bucket or key before the source file is read.
        ObjectPath(bucket, key);
        auto bytes = ReadPath(path);
        if (!bytes) ThrowIo("Opening", path, ENOENT);
        IO::MemoryStream stream(std::move(*bytes), false);
        Store(bucket, key, stream);
    });
}

std::future<void> DirectoryFileStore::WriteFileAsync(const Bucket& bucket, const std::string& key, IO::Stream& data) {
    return Completed([&] { Store(bucket, key, data); });
}

}  // namespace Varnok::Devices::Local
