#pragma once
// The 32-bit code a newer-platform device wants before a clearing action
// (alarm status, totalizer). It is the site's own, so it comes from the
// library settings and is never shipped, shown or logged.
#include <cstdint>
#include <string_view>

#include "core/services/ISettingsProvider.hpp"

namespace Varnok::Ostrel::Commands::ActionConfirmationCode {

inline constexpr std::string_view SettingName = "VNK.IrCommand.ActionConfirmationCode";

// The setting's eight hexadecimal digits as a number. A missing or malformed
// setting is an InvalidOperationException naming the setting, never its value.
uint32_t Read(Services::ISettingsProvider& settings);
// The same for another site code kept the same way (the valve's re-home code).
uint32_t Read(Services::ISettingsProvider& settings, std::string_view settingName);

}  // namespace Varnok::Ostrel::Commands::ActionConfirmationCode
