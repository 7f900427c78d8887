/*
 * Looks a parameter up by its exact name; an absent key is an error, while an unknown name is an
 * ordinary case answered with the default.
 */
#include "devicedata/store/DeviceAccessKey.hpp"

#include "core/Exceptions.hpp"

namespace Varnok::Devices::Model {

std::optional<std::string> DeviceAccessKey::Get(std::optional<std::string_view> key,
                                                std::optional<std::string> defaultValue) const {
    if (!key) throw ArgumentNullException("key");
    auto it = Parameters.find(std::string(*key));
    return it == Parameters.end() ? defaultValue : std::optional<std::string>(it->second);
}

}  // namespace Varnok::Devices::Model
