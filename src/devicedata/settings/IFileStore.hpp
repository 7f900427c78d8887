#pragma once
// The object store the library reads and writes, addressed by bucket and key.
// A stream passed to an operation must stay alive until its future completes.
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/io/Stream.hpp"
#include "core/services/Clock.hpp"

namespace Varnok::Devices {

using Bucket = std::optional<std::string>;

class IFileStore {
public:
    virtual ~IFileStore() = default;

    virtual std::future<bool> ExistsAsync(const Bucket& bucket, const std::string& key) = 0;
    virtual std::future<void> DeleteFileAsync(const Bucket& bucket, const std::string& key) = 0;
    virtual std::future<std::vector<std::uint8_t>> GetFileAsync(const Bucket& bucket, const std::string& key) = 0;
    // May answer from a cached copy not older than `cachingTimeout`.
    virtual std::future<std::vector<std::uint8_t>> GetFileAsync(
        const Bucket& bucket, const std::string& key, std::optional<Varnok::Services::Milliseconds> cachingTimeout) = 0;
    virtual std::future<void> GetFileAsync(const Bucket& bucket, const std::string& key,
                                           IO::Stream& destinationStream) = 0;
    virtual std::future<std::map<std::string, std::string>> GetMetaDataAsync(const Bucket& bucket,
                                                                             const std::string& key) = 0;
    virtual std::future<std::vector<std::string>> ListFilesAsync(const Bucket& bucket, const std::string& prefix) = 0;
    virtual std::future<void> WriteFileAsync(const Bucket& bucket, const std::string& key,
                                             const std::filesystem::path& path) = 0;
    // Stores the stream from its current position to its end.
    virtual std::future<void> WriteFileAsync(const Bucket& bucket, const std::string& key, IO::Stream& data) = 0;
};

}  // namespace Varnok::Devices
