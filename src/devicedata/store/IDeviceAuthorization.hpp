/*
 * Declares pairing operations that each return a future, through which the result or a failure
 * arrives. IssueAsync yields a short code with an access key, and AuthorizeAsync takes a short
 * code and yields a key record.
 */
#pragma once
// What the library asks of its host for pairing devices with access keys.
#include <future>
#include <map>
#include <optional>
#include <string>

#include "devicedata/store/DeviceAccessKey.hpp"

namespace Varnok::Devices {

class IDeviceAuthorization {
public:
    using TextMap = std::map<std::string, std::string>;
    virtual ~IDeviceAuthorization() = default;

    // The map comes by reference, so an implementation that goes on working after it returns must
    // copy it first.
    virtual std::future<Model::DeviceAccessKey> AuthorizeAsync(std::optional<std::string> shortCode,
                                                               const TextMap& parameters) = 0;
    virtual std::future<void> ChangeAsync(std::optional<std::string> accessKey, const TextMap& parameters) = 0;
    virtual std::future<Model::DeviceShortCode> IssueAsync(const TextMap& parameters) = 0;
    virtual std::future<void> RemoveAsync(std::optional<std::string> accessKey) = 0;
    virtual std::future<Model::DeviceAccessKey> RetrieveAsync(std::optional<std::string> accessKey,
                                                              bool forSigning) = 0;
};

}  // namespace Varnok::Devices
