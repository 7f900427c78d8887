#pragma once
// The key a cellular endpoint takes with a new serial number: PBKDF2 with
// HMAC-SHA1 over the serial-number text, 1000 iterations, the salt being the
// 44 characters of a Base64 text used as they are (not decoded). The salt is
// a setting; no value ships with the program. Neither the salt nor a key is
// ever logged.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/services/ISettingsProvider.hpp"

namespace Varnok::Communication::Teskar::Cellular {

class EncryptionKeyGenerator {
public:
    static constexpr std::string_view SaltSetting = "VNK.Cellular.KeySalt";
    static constexpr std::size_t SaltLength = 44;
    static constexpr std::size_t KeyLength = 32;
    static constexpr int32_t Iterations = 1000;

    using Key = std::array<std::uint8_t, KeyLength>;

    // The provider must outlive the generator.
    explicit EncryptionKeyGenerator(Services::ISettingsProvider& settings);

    // Fails (invalid operation) when the salt setting is missing or is not 44
    // Base64 characters; the message names the setting, never its value.
    Key Generate(std::string_view serialNumber) const;

    static Key Generate(std::string_view serialNumber, std::string_view salt);
    static std::vector<std::uint8_t> Pbkdf2HmacSha1(std::string_view password, std::span<const std::uint8_t> salt,
                                                    int32_t iterations, std::size_t length);

private:
    Services::ISettingsProvider& settings_;
};

}  // namespace Varnok::Communication::Teskar::Cellular
