#pragma once
#include <optional>
#include <string>

#include "transport/CommConfiguration.hpp"

namespace Varnok::Ostrel::Communication {

// The port of the Zel edition's radio transceiver; 115200 baud unless set.
class ZelRfConfiguration final : public CommConfiguration {
public:
    static constexpr int32_t DefaultBaudRate = 115200;

    ZelRfConfiguration();
    explicit ZelRfConfiguration(std::optional<std::string> port);
    // From "zelRfComport", "zelRfComBaud", "zelRfComParity", "zelRfComDataBits" and
    // "zelRfComStopBits" only.
    explicit ZelRfConfiguration(const Models::SettingsModel& settings);

    // NoZelRfComPort ("DI-141") when no port name is set.
    void CheckForCommPort() const override;
};

}  // namespace Varnok::Ostrel::Communication
