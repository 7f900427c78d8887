/*
 * Turns a sign-on challenge into an 8-byte password with Triple DES. The member GetKey copies the
 * scrambled key text out of the settings and passes it to the static overload, which unscrambles
 * it, fits the challenge to one block and enciphers that block. The key text and the unscrambled
 * key each sit in a holder whose destructor wipes it, so a throw along the way wipes them too.
 */
#include "transport/LegacyPasswordGenerator.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"

namespace Varnok::Communication {

namespace {

constexpr std::size_t BlockSize = 8;
constexpr std::size_t KeySize = 24;

// Wipes key material however the call ends.
template <std::size_t N>
struct SecretBytes {
    std::array<uint8_t, N> bytes{};
    // OPENSSL_cleanse rather than memset, which a compiler may drop for memory that is about to
    // die.
    ~SecretBytes() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

[[noreturn]] void MalformedKey() {
    // The text itself is never quoted: it is key material.
    throw InvalidOperationException("The setting " + std::string(LegacyPasswordGenerator::MasterKeySetting) +
                                    " must hold " + std::to_string(LegacyPasswordGenerator::MasterKeyWords) +
                                    " 16-bit words as " + std::to_string(LegacyPasswordGenerator::MasterKeyWords * 4) +
                                    " hexadecimal digits.");
}

// Wipes the caller's key text however the call ends.
struct WipedText {
    std::span<char> text;
    ~WipedText() { OPENSSL_cleanse(text.data(), text.size()); }
};

// One byte per scrambled word: the word shifted right by 1, 3, 5, 7, 1, ... bits.
void Descramble(std::span<const char> text, SecretBytes<KeySize>& key) {
    std::size_t digits = 0;
    uint32_t word = 0;
    // Starts at -1 so that the first word gets shift 1; after 7 the cycle returns to 1.
    int shift = -1;
    std::size_t runIndex = 0;
    for (const char c : text) {
        // Digits are counted, not characters, so white space may stand anywhere, even inside a
        // word.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        const int digit = Text::Ascii::HexValue(c);
        if (digit < 0) MalformedKey();
        word = (word << 4) | static_cast<uint32_t>(digit);
        if (++digits % 4 != 0) continue;
        // A 25th word is refused here, before it could be written past the end of the key.
        if (runIndex == KeySize) MalformedKey();
        shift = shift == 7 ? 1 : shift + 2;
        // The word 01A4 gives D2 at shift 1 but 34 at shift 3; bits above the low eight are cut
        // off.
        key.bytes[runIndex++] = static_cast<uint8_t>((word >> shift) & 0xFF);
        word = 0;
    }
    // Catches too few words and a last word short of four digits; blank text ends here too, with
    // no word read.
    if (runIndex != KeySize || digits % 4 != 0) MalformedKey();
}

void EncryptBlock(const SecretBytes<KeySize>& key, std::array<uint8_t, BlockSize>& block) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    std::array<uint8_t, BlockSize * 2> output{};
    int written = 0;
    int finalWritten = 0;
    // Padding is off because a full block would otherwise grow to 16 bytes; the last condition
    // holds the result to exactly 8.
    const bool ok =
        context && EVP_EncryptInit_ex(context.get(), EVP_des_ede3_ecb(), nullptr, key.bytes.data(), nullptr) == 1 &&
        EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1 &&
        EVP_EncryptUpdate(context.get(), output.data(), &written, block.data(), static_cast<int>(block.size())) == 1 &&
        EVP_EncryptFinal_ex(context.get(), output.data() + written, &finalWritten) == 1 &&
        written + finalWritten == static_cast<int>(BlockSize);
    if (!ok) throw Exception("Triple DES encryption of the sign-on challenge failed.");
    std::copy_n(output.begin(), BlockSize, block.begin());
    OPENSSL_cleanse(output.data(), output.size());
}

}  // namespace

LegacyPasswordGenerator::LegacyPasswordGenerator() = default;

LegacyPasswordGenerator::LegacyPasswordGenerator(std::shared_ptr<Services::ISettingsProvider> settings)
    : settings_(std::move(settings)) {}

std::vector<uint8_t> LegacyPasswordGenerator::GetKey(std::span<const uint8_t> packet) {
    std::optional<std::string> scrambled;
    if (settings_) scrambled = settings_->Get(MasterKeySetting);
    // There is no built-in key to fall back on: signing on with a made-up
    // one would only look like success.
    if (!scrambled || scrambled->empty())
        throw InvalidOperationException("No master key is configured for legacy endpoint sign-on (setting " +
                                        std::string(MasterKeySetting) + ").");

    // The span covers the local string, so the wipe overwrites this copy in place.
    return GetKey(packet, std::span<char>(scrambled->data(), scrambled->size()));
}

std::vector<uint8_t> LegacyPasswordGenerator::GetKey(std::span<const uint8_t> packet, std::span<char> masterKeyText) {
    // Set up before Descramble, which throws on malformed text.
    const WipedText wiped{masterKeyText};
    SecretBytes<KeySize> key;
    Descramble(masterKeyText, key);

    std::array<uint8_t, BlockSize> block{};
    // A 5-byte challenge keeps three trailing zeros; a 10-byte one loses its last two bytes.
    std::copy_n(packet.begin(), std::min(packet.size(), BlockSize), block.begin());
    EncryptBlock(key, block);
    return std::vector<uint8_t>(block.begin(), block.end());
}

}  // namespace Varnok::Communication
