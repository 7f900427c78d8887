#pragma once
// Keeps the library's secret settings (master key, sign-on word, salt) out of
// everything the host writes: log lines and rejections.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/services/ISettingsProvider.hpp"

namespace Varnok::Ostrel::Host {

class SecretFilter {
public:
    static constexpr std::string_view Mask = "***";

    SecretFilter() = default;
    explicit SecretFilter(std::vector<std::string> secrets);
    // The values of the secret keys that `settings` holds.
    static SecretFilter FromSettings(Varnok::Services::ISettingsProvider& settings);
    // The setting keys whose values are secret.
    static const std::vector<std::string_view>& SecretKeys();

    // `text` with every occurrence of a secret replaced by the mask, where it
    // is not part of a longer word (letters, digits, '_' or non-ASCII).
    std::string Redact(std::string_view text) const;
    // `value` with its texts redacted; member names stay as they are, and a
    // number whose digits hold a secret becomes its redacted text.
    nlohmann::ordered_json RedactJson(const nlohmann::ordered_json& value) const;
    bool Empty() const { return secrets_.empty(); }

private:
    std::vector<std::string> secrets_;
};

}  // namespace Varnok::Ostrel::Host
