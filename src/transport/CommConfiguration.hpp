#pragma once
// The port settings of the infrared head and of the two radio transceivers.
#include <cstdint>
#include <optional>
#include <string>

#include "transport/serial/ISerialPort.hpp"

namespace Varnok::Ostrel::Models {
class SettingsModel;
}

namespace Varnok::Ostrel::Communication {

class CommConfiguration {
public:
    CommConfiguration();
    explicit CommConfiguration(std::optional<std::string> port);
    // The infrared head's settings: "comport", then each of "comBaud",
    // "comParity", "comDataBits" and "comStopBits" that is set, as a decimal
    // integer (FormatException when it is not one).
    explicit CommConfiguration(const Models::SettingsModel& settings);
    virtual ~CommConfiguration() = default;

    // ForwardErrorException with NoComPort ("DI-113") when no port name is set
    // (absent, empty or only white space).
    virtual void CheckForCommPort() const;

    std::optional<std::string> PortName;
    int32_t BaudRate = 9600;
    Varnok::Communication::Serial::Parity Parity = Varnok::Communication::Serial::Parity::None;
    int32_t DataBits = 8;
    Varnok::Communication::Serial::StopBits StopBits = Varnok::Communication::Serial::StopBits::One;

protected:
    // One port's group of settings.
    struct SettingTexts {
        const std::optional<std::string>& Port;
        const std::optional<std::string>& Baud;
        const std::optional<std::string>& Parity;
        const std::optional<std::string>& DataBits;
        const std::optional<std::string>& StopBits;
    };

    CommConfiguration(std::optional<std::string> port, int32_t baudRate);
    CommConfiguration(const SettingTexts& settings, int32_t baudRate);
    bool HasPortName() const;
};

}  // namespace Varnok::Ostrel::Communication
