#pragma once
// One woken Vor edition endpoint as the commands see it: its status, serial
// number and reading, each read from the device at most once.
#include <cstdint>
#include <memory>
#include <optional>

#include "endpoint/common/EndpointType.hpp"
#include "endpoint/vor/ITeskarVorIRCommunications.hpp"
#include "endpoint/vor/VorStatus.hpp"
#include "transport/ISuspendedCommunications.hpp"

namespace Varnok::Ostrel::Domain::Model {

class VorEndpointModel {
public:
    VorEndpointModel(std::shared_ptr<Varnok::Communication::ISuspendedCommunications> coms,
                     std::shared_ptr<Varnok::Communication::Teskar::ITeskarVorIRCommunications> vorComs);

    std::shared_ptr<Varnok::Communication::ISuspendedCommunications> RawComs;
    std::shared_ptr<Varnok::Communication::Teskar::ITeskarVorIRCommunications> VorComs;

    // Corrected for the endpoint variety its serial number reveals.
    const Varnok::Communication::Teskar::Vor::VorStatus& Status();
    std::uint32_t SerialNumber();
    std::uint32_t Reading();
    Varnok::Communication::Teskar::EndpointType EndpointType();

    bool EndpointTypeIsGas();
    bool EndpointTypeIsQXN();
    bool RequiresForceRead();
    bool CanEditReading();

private:
    std::optional<std::uint32_t> _serialNumber;
    std::shared_ptr<Varnok::Communication::Teskar::Vor::VorStatus> _status;
    std::optional<std::uint32_t> _reading;
};

}  // namespace Varnok::Ostrel::Domain::Model
