#pragma once
// One endpoint firmware image: the image bytes, its kind, an ordering
// revision and the named header values its parser found.
#include <any>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/EnumNames.hpp"
#include "core/Exceptions.hpp"
#include "core/io/MemoryStream.hpp"

namespace Varnok::Communication::Teskar::Firmware {

VARNOK_ENUM(BootloaderFileType, std::int32_t,
    Gwbin = 0,
    Fwbin = 1);

VARNOK_ENUM(HardwareType, std::int32_t,
    QXN = 0,
    Encoder = 1,
    Gas = 2,
    GasRemote = 3,
    ReedSwitch = 4,
    WMBus = 5);

class BootloaderFile {
public:
    BootloaderFile() = default;

    // The image body, at its start once parsed.
    std::shared_ptr<IO::MemoryStream> Data;
    BootloaderFileType Type = BootloaderFileType::Gwbin;
    std::int32_t Revision = 0;

    // Stores or replaces the value (and its type) under the key, case-sensitive.
    template <class T>
    T Set(std::string_view key, T value) {
        parametrs_.insert_or_assign(std::string(key), std::any(value));
        return value;
    }

    // A key never set fails with the key-not-found error naming it; a value
    // of another type with the invalid-cast error.
    template <class T>
    T Get(std::string_view key) const {
        const auto found = parametrs_.find(key);
        if (found == parametrs_.end())
            throw KeyNotFoundException(fmt::format("The given key '{}' was not present in the dictionary.", key));
        if (const T* value = std::any_cast<T>(&found->second)) return *value;
        throw InvalidCastException();
    }

    bool Contains(std::string_view key) const { return parametrs_.find(key) != parametrs_.end(); }

private:
    std::map<std::string, std::any, std::less<>> parametrs_;
};

using ImageHash = std::array<std::uint8_t, 16>;

}  // namespace Varnok::Communication::Teskar::Firmware
