#include "app/host/SecretFilter.hpp"

#include <algorithm>

#include "commands/base/ActionConfirmationCode.hpp"
#include "commands/valve/IrValveHomingCommand.hpp"
#include "core/text/Ascii.hpp"
#include "endpoint/cellular/EncryptionKeyGenerator.hpp"
#include "endpoint/vor/TeskarVorWakeUpSender.hpp"
#include "transport/LegacyPasswordGenerator.hpp"

namespace Varnok::Ostrel::Host {

SecretFilter::SecretFilter(std::vector<std::string> secrets) : secrets_(std::move(secrets)) {
    std::erase_if(secrets_, [](const std::string& s) { return s.empty(); });
    // The longest first, so a secret inside another is not left half shown.
    std::sort(secrets_.begin(), secrets_.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
}

const std::vector<std::string_view>& SecretFilter::SecretKeys() {
    static const std::vector<std::string_view> keys{
        Varnok::Communication::LegacyPasswordGenerator::MasterKeySetting,
        Varnok::Communication::Teskar::Vor::TeskarVorWakeUpSender::SignOnWordSetting,
        Varnok::Communication::Teskar::Cellular::EncryptionKeyGenerator::SaltSetting,
        Commands::ActionConfirmationCode::SettingName,
        Commands::IrValveHomingCommand::RehomeCodeSetting,
    };
    return keys;
}

SecretFilter SecretFilter::FromSettings(Varnok::Services::ISettingsProvider& settings) {
    std::vector<std::string> secrets;
    for (const auto key : SecretKeys()) {
        if (auto value = settings.Get(key)) secrets.push_back(*value);
    }
    return SecretFilter(std::move(secrets));
}

namespace {

// A letter, digit or underscore, or a byte of a non-ASCII character.
bool IsWordByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || c == '_' || Varnok::Text::Ascii::IsDigit(c) ||
           (Varnok::Text::Ascii::ToLower(c) >= 'a' && Varnok::Text::Ascii::ToLower(c) <= 'z');
}

}  // namespace

std::string SecretFilter::Redact(std::string_view text) const {
    std::string result(text);
    for (const auto& secret : secrets_) {
        // Only where it stands on its own: a one-letter secret must not eat
        // the letters of every word. A secret's end that is no word byte
        // joins no word, so it is masked whatever is beside it.
        const bool wordFront = IsWordByte(secret.front());
        const bool wordBack = IsWordByte(secret.back());
        std::size_t at = result.find(secret);
        while (at != std::string::npos) {
            const std::size_t end = at + secret.size();
            const bool inWord = (wordFront && at > 0 && IsWordByte(result[at - 1])) ||
                                (wordBack && end < result.size() && IsWordByte(result[end]));
            if (inWord) {
                at = result.find(secret, at + 1);
                continue;
            }
            result.replace(at, secret.size(), Mask);
            at = result.find(secret, at + Mask.size());
        }
    }
    return result;
}

nlohmann::ordered_json SecretFilter::RedactJson(const nlohmann::ordered_json& value) const {
    nlohmann::ordered_json result = value;
    if (secrets_.empty()) return result;
    // A walk with a stack of its own: user data nested deep must not run out
    // of the call stack.
    std::vector<nlohmann::ordered_json*> pending{&result};
    while (!pending.empty()) {
        nlohmann::ordered_json& item = *pending.back();
        pending.pop_back();
        if (item.is_structured()) {
            for (auto& child : item) pending.push_back(&child);
        } else if (item.is_string()) {
            item = Redact(item.get_ref<const std::string&>());
        } else if (item.is_number()) {
            const std::string digits = item.dump();
            std::string redacted = Redact(digits);
            if (redacted != digits) item = std::move(redacted);
        }
    }
    return result;
}

}  // namespace Varnok::Ostrel::Host
