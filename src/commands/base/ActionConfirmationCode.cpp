#include "commands/base/ActionConfirmationCode.hpp"

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"

namespace Varnok::Ostrel::Commands::ActionConfirmationCode {

uint32_t Read(Services::ISettingsProvider& settings) {
    const auto text = settings.Get(SettingName);
    if (!text || text->empty())
        throw InvalidOperationException(fmt::format("The setting \"{}\" is not configured.", SettingName));
    uint32_t code = 0;
    bool wellFormed = text->size() == 8;
    for (const char c : *text) {
        const int digit = Text::Ascii::HexValue(c);
        if (digit < 0) wellFormed = false;
        code = (code << 4) | static_cast<uint32_t>(digit < 0 ? 0 : digit);
    }
    if (!wellFormed)
        throw InvalidOperationException(
            fmt::format("The setting \"{}\" must be eight hexadecimal digits.", SettingName));
    return code;
}

}  // namespace Varnok::Ostrel::Commands::ActionConfirmationCode
