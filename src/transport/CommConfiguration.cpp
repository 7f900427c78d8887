/*
 * Holds the name and line settings of a serial port, starting from defaults and replacing them
 * with setting texts where those are present. The public settings constructor bundles one port's
 * texts and delegates to the constructor that parses them, so a bad number throws before an object
 * exists. A configuration without a port name can still be built; CheckForCommPort is the call
 * that refuses it.
 */
#include "transport/CommConfiguration.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include "settings/SettingsModel.hpp"
#include "core/Exceptions.hpp"
#include "core/text/Ascii.hpp"

#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"

namespace Varnok::Ostrel::Communication {

namespace {

// A decimal 32-bit integer with optional sign and surrounding white space.
int32_t ParseInt32(const std::string& text) {
    auto begin = text.data();
    auto end = text.data() + text.size();
    while (begin < end && Text::Ascii::IsSpace(*begin)) ++begin;
    while (end > begin && Text::Ascii::IsSpace(end[-1])) --end;
    // from_chars takes a minus but no plus, so the plus is skipped here; the digit test then keeps
    // "+-5" from being read as -5.
    if (begin < end && *begin == '+') {
        ++begin;
        if (begin == end || !Text::Ascii::IsDigit(*begin)) throw FormatException();
    }
    int32_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // Blank text, a number beyond 32 bits and trailing characters, as in "96x", all end here.
    if (error != std::errc() || stop != end) throw FormatException();
    return value;
}

template <class T>
void SetIfPresent(const std::optional<std::string>& text, T& target) {
    if (text) target = static_cast<T>(ParseInt32(*text));
}

}  // namespace

CommConfiguration::CommConfiguration() = default;

CommConfiguration::CommConfiguration(std::optional<std::string> port) : PortName(std::move(port)) {}

CommConfiguration::CommConfiguration(std::optional<std::string> port, int32_t baudRate)
    : PortName(std::move(port)), BaudRate(baudRate) {}

CommConfiguration::CommConfiguration(const SettingTexts& settings, int32_t baudRate)
    : PortName(settings.Port), BaudRate(baudRate) {
    // The baud rate passed in stands unless a text replaces it: with 9600 and a text of "2400",
    // the result is 2400.
    SetIfPresent(settings.Baud, BaudRate);
    SetIfPresent(settings.Parity, Parity);
    SetIfPresent(settings.DataBits, DataBits);
    SetIfPresent(settings.StopBits, StopBits);
}

CommConfiguration::CommConfiguration(const Models::SettingsModel& settings)
    : CommConfiguration(SettingTexts{settings.comport, settings.comBaud, settings.comParity, settings.comDataBits,
                                     settings.comStopBits},
                        9600) {}

bool CommConfiguration::HasPortName() const {
    return PortName && std::any_of(PortName->begin(), PortName->end(), [](char c) { return !Text::Ascii::IsSpace(c); });
}

void CommConfiguration::CheckForCommPort() const {
    if (!HasPortName()) throw Domain::Communication::ForwardErrorException(Model::CodedErrors::NoComPort());
}

}  // namespace Varnok::Ostrel::Communication
