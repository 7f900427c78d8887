/*
 * Derives an endpoint key from a serial number and the configured salt. The member Generate
 * fetches and checks the salt, passes it to the static Generate, which runs the OpenSSL
 * derivation, and then wipes its own copy of the salt. The returned key is a plain array that the
 * caller has to wipe.
 */
#include "endpoint/cellular/EncryptionKeyGenerator.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"

namespace Varnok::Communication::Teskar::Cellular {

namespace {

// Accepts exactly SaltLength characters ending in at most two '=' signs: 43 letters and one '='
// pass, while an '=' followed by any other character fails.
bool IsBase64Text(std::string_view text) {
    if (text.size() != EncryptionKeyGenerator::SaltLength) return false;
    const auto padding = text.find('=');
    // Without padding the search gives npos, and substr(0, npos) is then the whole text.
    const auto body = text.substr(0, padding);
    if (padding != std::string_view::npos && text.size() - padding > 2) return false;
    if (padding != std::string_view::npos && text.find_first_not_of('=', padding) != std::string_view::npos)
        return false;
    return std::all_of(body.begin(), body.end(), [](char c) {
        return Text::Ascii::IsDigit(c) || (Text::Ascii::ToUpper(c) >= 'A' && Text::Ascii::ToUpper(c) <= 'Z') ||
               c == '+' || c == '/';
    });
}

}  // namespace

EncryptionKeyGenerator::EncryptionKeyGenerator(Services::ISettingsProvider& settings) : settings_(settings) {}

EncryptionKeyGenerator::Key EncryptionKeyGenerator::Generate(std::string_view serialNumber) const {
    std::optional<std::string> salt = settings_.Get(SaltSetting);
    if (!salt || salt->empty())
        throw InvalidOperationException(
            fmt::format("The setting \"{}\" is not set: the cellular endpoint key cannot be derived", SaltSetting));
    if (!IsBase64Text(*salt)) {
        // Wiped here as well, because the throw leaves before the cleanse at the end is reached.
        OPENSSL_cleanse(salt->data(), salt->size());
        throw InvalidOperationException(
            fmt::format("The setting \"{}\" must hold {} Base64 characters", SaltSetting, SaltLength));
    }
    auto key = Generate(serialNumber, *salt);
    OPENSSL_cleanse(salt->data(), salt->size());
    return key;
}

// Uses the salt as given, with no check of its length or alphabet; only the overload that reads
// the setting does that.
EncryptionKeyGenerator::Key EncryptionKeyGenerator::Generate(std::string_view serialNumber, std::string_view salt) {
    const std::span<const std::uint8_t> saltBytes(reinterpret_cast<const std::uint8_t*>(salt.data()), salt.size());
    auto derived = Pbkdf2HmacSha1(serialNumber, saltBytes, Iterations, KeyLength);
    Key key{};
    std::copy(derived.begin(), derived.end(), key.begin());
    // Freeing the vector would not clear it, and a copy of the key would stay behind in heap
    // memory.
    OPENSSL_cleanse(derived.data(), derived.size());
    return key;
}

std::vector<std::uint8_t> EncryptionKeyGenerator::Pbkdf2HmacSha1(std::string_view password,
                                                                 std::span<const std::uint8_t> salt, int32_t iterations,
                                                                 std::size_t length) {
    std::vector<std::uint8_t> out(length);
    // OpenSSL takes its lengths as int, hence the casts, and reports success with 1.
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha1(), static_cast<int>(length),
                          out.data()) != 1)
        throw Exception("Key derivation failed");
    return out;
}

}  // namespace Varnok::Communication::Teskar::Cellular
