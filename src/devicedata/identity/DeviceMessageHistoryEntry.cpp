/*
 * Turns a message into a text key by which a repeat is recognised, and stamps it with the time.
 * The constructors without a clock pass on to those that take one, lending them a shared system
 * clock. Byte input goes straight to Md5Text; stream input is first collected in memory by
 * ReadRest.
 */
#include "devicedata/identity/DeviceMessageHistoryEntry.hpp"

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <openssl/evp.h>

#include "core/ByteArrayExtensions.hpp"
#include "core/Exceptions.hpp"
#include "core/services/DateTimeProvider.hpp"
#include "core/text/DateText.hpp"

namespace Varnok::Devices::Model {
namespace {

// Built on first use, so entries made during static initialisation also find a ready clock.
const Services::ITimeProvider& SystemTime() {
    static const Services::DateTimeProvider provider;
    return provider;
}

// Keeps just the bytes each Read delivered, so short reads do no harm: 5000 bytes may come as 4096
// and then 904. Zero or a negative count ends the loop.
std::vector<std::uint8_t> ReadRest(IO::Stream& msg) {
    std::vector<std::uint8_t> bytes;
    std::array<std::uint8_t, 4096> buffer{};
    while (true) {
        const auto count = msg.Read(buffer);
        if (count <= 0) break;
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + count);
    }
    return bytes;
}

}  // namespace

std::string Md5Text(std::span<const std::uint8_t> data) {
    // Sized for OpenSSL's largest digest; MD5 fills 16 bytes, which become 47 characters: 32
    // digits and 15 dashes.
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_md5(), nullptr) != 1)
        throw InvalidOperationException("MD5 digest failed");
    return ByteArrayExtensions::ToHexString(std::span<const std::uint8_t>(digest.data(), length), '-');
}

DeviceMessageHistoryEntry::DeviceMessageHistoryEntry(std::span<const std::uint8_t> data)
    : DeviceMessageHistoryEntry(data, SystemTime()) {}

DeviceMessageHistoryEntry::DeviceMessageHistoryEntry(std::span<const std::uint8_t> data,
                                                     const Services::ITimeProvider& time)
    : Date(time.UtcNow()), Hash(Md5Text(data)) {}

DeviceMessageHistoryEntry::DeviceMessageHistoryEntry(IO::Stream& msg) : DeviceMessageHistoryEntry("", msg) {}

DeviceMessageHistoryEntry::DeviceMessageHistoryEntry(std::string_view header, IO::Stream& msg)
    : DeviceMessageHistoryEntry(header, msg, SystemTime()) {}

DeviceMessageHistoryEntry::DeviceMessageHistoryEntry(std::string_view header, IO::Stream& msg,
                                                     const Services::ITimeProvider& time) {
    const auto position = msg.Position();
    std::vector<std::uint8_t> bytes;
    try {
        bytes = ReadRest(msg);
    } catch (...) {
        msg.SetPosition(position);
        throw;
    }
    // Put back before the clock and the digest run, so a failure in either finds the stream
    // already restored.
    msg.SetPosition(position);
    Date = time.UtcNow();
    Hash = std::string(header) + Md5Text(bytes);
}

// Built from Hash alone to agree with Equals: entries that differ just in date must share a hash
// code.
std::size_t DeviceMessageHistoryEntry::GetHashCode() const { return std::hash<std::string>{}(Hash); }

std::string DeviceMessageHistoryEntry::ToString() const {
    return (Date ? Text::GeneralDateText(*Date) : std::string()) + "|" + Hash;
}

}  // namespace Varnok::Devices::Model
