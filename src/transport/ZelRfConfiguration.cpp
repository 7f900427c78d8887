/*
 * Supplies the base with a port name or settings texts and its own default baud rate. An object
 * without a port name is valid to build; the lack is raised as a coded error when CheckForCommPort
 * is called.
 */
#include "transport/ZelRfConfiguration.hpp"

#include <utility>

#include "settings/SettingsModel.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"

namespace Varnok::Ostrel::Communication {

ZelRfConfiguration::ZelRfConfiguration() : CommConfiguration(std::nullopt, DefaultBaudRate) {}

ZelRfConfiguration::ZelRfConfiguration(std::optional<std::string> port)
    : CommConfiguration(std::move(port), DefaultBaudRate) {}

// Position decides the meaning of each text: port, baud, parity, data bits, stop bits.
ZelRfConfiguration::ZelRfConfiguration(const Models::SettingsModel& settings)
    : CommConfiguration(SettingTexts{settings.zelRfComport, settings.zelRfComBaud, settings.zelRfComParity,
                                     settings.zelRfComDataBits, settings.zelRfComStopBits},
                        DefaultBaudRate) {}

void ZelRfConfiguration::CheckForCommPort() const {
    if (!HasPortName()) throw Domain::Communication::ForwardErrorException(Model::CodedErrors::NoZelRfComPort());
}

}  // namespace Varnok::Ostrel::Communication
