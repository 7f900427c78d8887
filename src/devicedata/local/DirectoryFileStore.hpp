#pragma once
// The embedded object store: each bucket a folder under a root, each key a
// path inside it, the metadata in a file beside each object. A write goes to
// a temporary file that is renamed over the object, so a failure or a crash
// part-way leaves the previous object whole. The metadata names the object
// file it was written for; metadata that a crash left naming another is
// worked out again from the object. Works on the caller's thread; the
// futures it returns are complete.
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "core/services/Clock.hpp"
#include "devicedata/settings/IFileStore.hpp"

namespace Varnok::Devices::Local {

class DirectoryFileStore final : public IFileStore {
public:
    // `clock` ages the cached copies; it must outlive the store.
    explicit DirectoryFileStore(std::filesystem::path root, const Varnok::Services::IMonotonicClock& clock =
                                                                Varnok::Services::SystemClock::Instance());

    // The names beside an object that are the store's own, never keys.
    static constexpr std::string_view MetadataSuffix = ".ostrel-meta";
    static constexpr std::string_view TemporaryMark = ".ostrel-tmp-";

    const std::filesystem::path& Root() const { return root_; }

    std::future<bool> ExistsAsync(const Bucket& bucket, const std::string& key) override;
    std::future<void> DeleteFileAsync(const Bucket& bucket, const std::string& key) override;
    std::future<std::vector<std::uint8_t>> GetFileAsync(const Bucket& bucket, const std::string& key) override;
    std::future<std::vector<std::uint8_t>> GetFileAsync(
        const Bucket& bucket, const std::string& key,
        std::optional<Varnok::Services::Milliseconds> cachingTimeout) override;
    std::future<void> GetFileAsync(const Bucket& bucket, const std::string& key,
                                   IO::Stream& destinationStream) override;
    std::future<std::map<std::string, std::string>> GetMetaDataAsync(const Bucket& bucket,
                                                                     const std::string& key) override;
    std::future<std::vector<std::string>> ListFilesAsync(const Bucket& bucket, const std::string& prefix) override;
    std::future<void> WriteFileAsync(const Bucket& bucket, const std::string& key,
                                     const std::filesystem::path& path) override;
    std::future<void> WriteFileAsync(const Bucket& bucket, const std::string& key, IO::Stream& data) override;

private:
    struct Cached {
        std::vector<std::uint8_t> Bytes;
        std::int64_t LoadedAt;
    };
    std::filesystem::path BucketFolder(const Bucket& bucket) const;
    std::filesystem::path ObjectPath(const Bucket& bucket, const std::string& key) const;
    std::vector<std::uint8_t> Read(const Bucket& bucket, const std::string& key) const;
    void Store(const Bucket& bucket, const std::string& key, IO::Stream& data);
    void Forget(const Bucket& bucket, const std::string& key);

    std::filesystem::path root_;
    const Varnok::Services::IMonotonicClock& clock_;
    std::mutex cacheMutex_;
    std::map<std::pair<std::string, std::string>, Cached> cache_;
};

}  // namespace Varnok::Devices::Local
