#pragma once
// The answer to a Vor-edition endpoint's sign-on challenge: the challenge's
// first 8 bytes enciphered with Triple DES (encrypt-decrypt-encrypt, three
// keys) under the master key. The master key is configuration, kept scrambled
// as 16-bit words and unscrambled only for the call that needs it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/services/ISettingsProvider.hpp"

namespace Varnok::Communication {

class LegacyPasswordGenerator {
public:
    // Hex text of the scrambled master key: 24 16-bit words, 4 digits each,
    // most significant digit first.
    static constexpr std::string_view MasterKeySetting = "VNK.LegacyPasswordGenerator.MasterKey";
    static constexpr std::size_t MasterKeyWords = 24;

    // Without settings there is no master key: GetKey fails.
    LegacyPasswordGenerator();
    explicit LegacyPasswordGenerator(std::shared_ptr<Services::ISettingsProvider> settings);

    // The 8-byte password for the challenge; bytes beyond the eighth are
    // ignored, a shorter challenge is padded with zeros. A missing or malformed
    // master key is an InvalidOperationException.
    std::vector<uint8_t> GetKey(std::span<const uint8_t> packet);
    // The same with the scrambled master key given as its setting's text,
    // which is zeroed however the call ends (malformed key text included).
    static std::vector<uint8_t> GetKey(std::span<const uint8_t> packet, std::span<char> masterKeyText);

private:
    std::shared_ptr<Services::ISettingsProvider> settings_;
};

}  // namespace Varnok::Communication
