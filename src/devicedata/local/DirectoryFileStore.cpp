#include "devicedata/local/DirectoryFileStore.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"
#include "core/io/MemoryStream.hpp"
#include "devicedata/local/Guid.hpp"
#include "devicedata/settings/Completed.hpp"
#include "devicedata/settings/ObjectKeys.hpp"

namespace Varnok::Devices::Local {
namespace fs = std::filesystem;
using OrderedJson = nlohmann::ordered_json;

namespace {

bool IsOwnName(std::string_view name) {
    return name.find(DirectoryFileStore::TemporaryMark) != std::string_view::npos ||
           (name.size() >= DirectoryFileStore::MetadataSuffix.size() &&
            name.substr(name.size() - DirectoryFileStore::MetadataSuffix.size()) == DirectoryFileStore::MetadataSuffix);
}

fs::path MetadataPath(const fs::path& object) { return fs::path(object).concat(DirectoryFileStore::MetadataSuffix); }

fs::path TemporaryPath(const fs::path& target) {
    return target.parent_path() /
           fmt::format(".{}{}{}", target.filename().string(), DirectoryFileStore::TemporaryMark, NewGuidText());
}

[[noreturn]] void ThrowIo(std::string_view what, const fs::path& path, int error) {
    throw IOException(fmt::format("{} '{}' failed: {}", what, path.string(), std::strerror(error)));
}

// Writes `chunks` to a temporary file, forces it to disk and renames it over
// `target`; on any failure the temporary file is removed and target is untouched.
template <class Source>
void ReplaceFile(const fs::path& target, Source&& writeAll) {
    const auto temporary = TemporaryPath(target);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) ThrowIo("Creating", temporary, errno);
    try {
        writeAll([&](std::span<const std::uint8_t> bytes) {
            while (!bytes.empty()) {
                const auto written = ::write(fd, bytes.data(), bytes.size());
                if (written < 0) {
                    if (errno == EINTR) continue;
                    ThrowIo("Writing", temporary, errno);
                }
                bytes = bytes.subspan(static_cast<std::size_t>(written));
            }
        });
        if (::fsync(fd) != 0) ThrowIo("Flushing", temporary, errno);
        if (::close(fd) != 0) {
            const int error = errno;
            std::error_code ignored;
            fs::remove(temporary, ignored);
            ThrowIo("Closing", temporary, error);
        }
    } catch (...) {
        ::close(fd);
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw;
    }
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        throw IOException(fmt::format("Replacing '{}' failed: {}", target.string(), error.message()));
    }
}

// The whole file; none when it does not exist.
std::optional<std::vector<std::uint8_t>> ReadPath(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        ThrowIo("Opening", path, errno);
    }
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 65536> buffer{};
    for (;;) {
        const auto count = ::read(fd, buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            ThrowIo("Reading", path, error);
        }
        if (count == 0) break;
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + count);
    }
    ::close(fd);
    return bytes;
}

[[noreturn]] void ThrowMissing(const Bucket& bucket, const std::string& key) {
    throw KeyNotFoundException(fmt::format("The object '{}' does not exist in bucket '{}'.", key, *bucket));
}

}  // namespace

DirectoryFileStore::DirectoryFileStore(fs::path root, const Services::IMonotonicClock& clock)
    : root_(std::move(root)), clock_(clock) {}

fs::path DirectoryFileStore::BucketFolder(const Bucket& bucket) const {
    if (!bucket) throw ArgumentNullException("bucket");
    ObjectKeys::RequireSafeSegment(*bucket, "bucket");
    if (IsOwnName(*bucket)) throw ArgumentException(fmt::format("The bucket '{}' is not allowed.", *bucket), "bucket");
    return root_ / *bucket;
}

fs::path DirectoryFileStore::ObjectPath(const Bucket& bucket, const std::string& key) const {
    ObjectKeys::RequireSafeKey(key);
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

void DirectoryFileStore::Store(const Bucket& bucket, const std::string& key, IO::Stream& data) {
    const auto path = ObjectPath(bucket, key);
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) throw IOException(fmt::format("Creating '{}' failed: {}", path.parent_path().string(), error.message()));
    std::uint64_t length = 0;
    EVP_MD_CTX* md5 = EVP_MD_CTX_new();
    if (md5 == nullptr || EVP_DigestInit_ex(md5, EVP_md5(), nullptr) != 1) {
        EVP_MD_CTX_free(md5);
        throw InvalidOperationException("MD5 digest failed.");
    }
    std::array<unsigned char, 16> digest{};
    try {
        ReplaceFile(path, [&](const auto& write) {
            std::array<std::uint8_t, 65536> buffer{};
            for (;;) {
                const auto count = data.Read(std::span<std::uint8_t>(buffer));
                if (count <= 0) break;
                const auto chunk = std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(count));
                EVP_DigestUpdate(md5, chunk.data(), chunk.size());
                length += chunk.size();
                write(chunk);
            }
        });
        unsigned int size = 0;
        EVP_DigestFinal_ex(md5, digest.data(), &size);
    } catch (...) {
        EVP_MD_CTX_free(md5);
        throw;
    }
    EVP_MD_CTX_free(md5);
    std::string etag;
    for (unsigned char b : digest) etag += fmt::format("{:02x}", b);
    OrderedJson meta = OrderedJson::object();
    meta["Content-Length"] = std::to_string(length);
    meta["ETag"] = etag;
    const auto text = meta.dump();
    ReplaceFile(MetadataPath(path), [&](const auto& write) {
        write(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    });
    Forget(bucket, key);
}

void DirectoryFileStore::Forget(const Bucket& bucket, const std::string& key) {
    std::lock_guard<std::mutex> guard(cacheMutex_);
    cache_.erase({*bucket, key});
}

std::future<bool> DirectoryFileStore::ExistsAsync(const Bucket& bucket, const std::string& key) {
    return Completed([&] { return fs::is_regular_file(ObjectPath(bucket, key)); });
}

std::future<void> DirectoryFileStore::DeleteFileAsync(const Bucket& bucket, const std::string& key) {
    return Completed([&] {
        const auto path = ObjectPath(bucket, key);
        std::error_code error;
        fs::remove(path, error);
        if (error) throw IOException(fmt::format("Deleting '{}' failed: {}", path.string(), error.message()));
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
        ObjectPath(bucket, key);
        const auto now = clock_.NowMilliseconds();
        if (cachingTimeout) {
            std::lock_guard<std::mutex> guard(cacheMutex_);
            const auto found = cache_.find({*bucket, key});
            if (found != cache_.end() && now - found->second.LoadedAt <= cachingTimeout->count())
                return found->second.Bytes;
        }
        auto bytes = Read(bucket, key);
        std::lock_guard<std::mutex> guard(cacheMutex_);
        cache_[{*bucket, key}] = Cached{bytes, now};
        return bytes;
    });
}

std::future<void> DirectoryFileStore::GetFileAsync(const Bucket& bucket, const std::string& key,
                                                   IO::Stream& destinationStream) {
    return Completed([&] { destinationStream.Write(Read(bucket, key)); });
}

std::future<std::map<std::string, std::string>> DirectoryFileStore::GetMetaDataAsync(const Bucket& bucket,
                                                                                     const std::string& key) {
    return Completed([&] {
        const auto path = ObjectPath(bucket, key);
        if (!fs::is_regular_file(path)) ThrowMissing(bucket, key);
        std::map<std::string, std::string> meta;
        const auto bytes = ReadPath(MetadataPath(path));
        if (!bytes) return meta;
        const auto json = OrderedJson::parse(bytes->begin(), bytes->end(), nullptr, false);
        if (!json.is_object()) throw IOException(fmt::format("The metadata of '{}' is damaged.", key));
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
        if (!fs::is_directory(folder, error)) return keys;
        for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::end(it);
             it.increment(error)) {
            if (!it->is_regular_file() || IsOwnName(it->path().filename().string())) continue;
            auto key = it->path().lexically_relative(folder).generic_string();
            if (key.starts_with(prefix)) keys.push_back(std::move(key));
        }
        if (error) throw IOException(fmt::format("Listing '{}' failed: {}", folder.string(), error.message()));
        std::sort(keys.begin(), keys.end());
        return keys;
    });
}

std::future<void> DirectoryFileStore::WriteFileAsync(const Bucket& bucket, const std::string& key,
                                                     const fs::path& path) {
    return Completed([&] {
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
