/*
 * Reads a site code from the settings and turns its text into a 32-bit number, or throws when the
 * text is missing or malformed.
 */
#include "commands/base/ActionConfirmationCode.hpp"

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"

namespace Varnok::Ostrel::Commands::ActionConfirmationCode {

uint32_t Read(Services::ISettingsProvider& settings) { return Read(settings, SettingName); }

uint32_t Read(Services::ISettingsProvider& settings, std::string_view settingName) {
    const auto text = settings.Get(settingName);
    if (!text || text->empty())
        throw InvalidOperationException(fmt::format("The setting \"{}\" is not configured.", settingName));
    uint32_t code = 0;
    // The length is checked too, so "1F" is refused rather than read as 31.
    bool wellFormed = text->size() == 8;
    for (const char c : *text) {
        const int digit = Text::Ascii::HexValue(c);
        if (digit < 0) wellFormed = false;
        // Each digit shifts in four bits: a final "1F" gives 0x1, then 0x1F. A bad digit counts as
        // 0 until the check below throws.
        code = (code << 4) | static_cast<uint32_t>(digit < 0 ? 0 : digit);
    }
    if (!wellFormed)
        throw InvalidOperationException(
            fmt::format("The setting \"{}\" must be eight hexadecimal digits.", settingName));
    return code;
}

}  // namespace Varnok::Ostrel::Commands::ActionConfirmationCode
