#pragma once
// The port settings of the infrared head and of the two radio transceivers.
#include <cstdint>
#include <optional>
#include <string>

#include "transport/serial/ISerialPort.hpp"

namespace Varnok::Ostrel::Communication {

class CommConfiguration {
public:
    CommConfiguration();
    explicit CommConfiguration(std::optional<std::string> port);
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
    CommConfiguration(std::optional<std::string> port, int32_t baudRate);
    bool HasPortName() const;
};

}  // namespace Varnok::Ostrel::Communication
