#pragma once
// The fingerprint of one processed message: an optional header and the MD5
// digest of its bytes, so that a message delivered twice is processed once.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/DateTime.hpp"
#include "core/io/Stream.hpp"
#include "core/services/ITimeProvider.hpp"

namespace Varnok::Devices::Model {

class DeviceMessageHistoryEntry {
public:
    std::optional<DateTime> Date;
    std::string Hash;

    explicit DeviceMessageHistoryEntry(std::span<const std::uint8_t> data);
    DeviceMessageHistoryEntry(std::span<const std::uint8_t> data, const Varnok::Services::ITimeProvider& time);
    // The stream from its position to its end; the position is put back afterwards, also on failure.
    explicit DeviceMessageHistoryEntry(IO::Stream& msg);
    DeviceMessageHistoryEntry(std::string_view header, IO::Stream& msg);
    DeviceMessageHistoryEntry(std::string_view header, IO::Stream& msg, const Varnok::Services::ITimeProvider& time);

    // The date plays no part.
    bool Equals(const DeviceMessageHistoryEntry& other) const { return Hash == other.Hash; }
    bool operator==(const DeviceMessageHistoryEntry& other) const { return Equals(other); }
    std::size_t GetHashCode() const;
    // The date (general date and time), "|", the hash.
    std::string ToString() const;
};

// MD5 of `data` as 16 upper-case hexadecimal pairs joined by "-".
std::string Md5Text(std::span<const std::uint8_t> data);

}  // namespace Varnok::Devices::Model
