#pragma once
// The records of pairing a device with an access key.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Varnok::Devices::Model {

struct DeviceAccessKey {
    std::optional<std::string> AccessKey;
    std::optional<std::string> SecretKey;
    std::map<std::string, std::string> Parameters;

    // The parameter, else `defaultValue`; fails with an argument-null error ("key") for none.
    std::optional<std::string> operator[](std::optional<std::string_view> key) const { return Get(key, std::nullopt); }
    std::optional<std::string> Get(std::optional<std::string_view> key, std::optional<std::string> defaultValue) const;
};

struct DeviceShortCode {
    std::optional<std::string> shortCode;
    std::optional<std::string> accessKey;
};

}  // namespace Varnok::Devices::Model
