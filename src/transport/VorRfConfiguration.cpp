/*
 * Hands a port name or the settings texts to the base with the default baud rate. Construction
 * accepts an absent port name; CheckForCommPort turns that absence into a coded error, so it
 * belongs before the port is used.
 */
#include "transport/VorRfConfiguration.hpp"

#include <utility>

#include "settings/SettingsModel.hpp"
#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"

namespace Varnok::Ostrel::Communication {

VorRfConfiguration::VorRfConfiguration() : CommConfiguration(std::nullopt, DefaultBaudRate) {}

VorRfConfiguration::VorRfConfiguration(std::optional<std::string> port)
    : CommConfiguration(std::move(port), DefaultBaudRate) {}

// The texts go in by position: port, baud, parity, data bits, stop bits.
VorRfConfiguration::VorRfConfiguration(const Models::SettingsModel& settings)
    : CommConfiguration(SettingTexts{settings.vorRfComport, settings.vorRfComBaud, settings.vorRfComParity,
                                     settings.vorRfComDataBits, settings.vorRfComStopBits},
                        DefaultBaudRate) {}

void VorRfConfiguration::CheckForCommPort() const {
    if (!HasPortName()) throw Domain::Communication::ForwardErrorException(Model::CodedErrors::NoVorRfComPort());
}

}  // namespace Varnok::Ostrel::Communication
