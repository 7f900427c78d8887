#pragma once
#include <optional>
#include <string>

#include "transport/CommConfiguration.hpp"

namespace Varnok::Ostrel::Communication {

// The port of the Vor edition's radio transceiver; 115200 baud unless set.
class VorRfConfiguration final : public CommConfiguration {
public:
    static constexpr int32_t DefaultBaudRate = 115200;

    VorRfConfiguration();
    explicit VorRfConfiguration(std::optional<std::string> port);
    // From "vorRfComport", "vorRfComBaud", "vorRfComParity", "vorRfComDataBits" and
    // "vorRfComStopBits" only.
    explicit VorRfConfiguration(const Models::SettingsModel& settings);

    // NoVorRfComPort ("DI-146") when no port name is set.
    void CheckForCommPort() const override;
};

}  // namespace Varnok::Ostrel::Communication
