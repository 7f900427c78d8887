#pragma once
// What the commands know of a Vor endpoint: its status (read once, then
// kept), its serial number and the kinds its endpoint type puts it in.
#include <cstdint>
#include <memory>
#include <optional>

#include "endpoint/vor/TeskarVorIRCommunications.hpp"

namespace Varnok::Ostrel::Commands {

class VorEndpointModel {
public:
    explicit VorEndpointModel(Varnok::Communication::Teskar::Vor::TeskarVorIRCommunications& vor) : vor_(&vor) {}

    Varnok::Communication::Teskar::Vor::TeskarVorIRCommunications& Vor() const { return *vor_; }
    const std::shared_ptr<Varnok::Communication::Teskar::Vor::VorStatus>& Status();
    uint32_t SerialNumber();
    Varnok::Communication::Teskar::EndpointType EndpointType() { return Status()->EndpointType; }
    // Type -1, 2, 5, 15 or 21.
    bool EndpointTypeIsGas();
    // Type 1, 3, 4, 6, 11, 13, 14 or 16: endpoints with an encoder.
    bool RequiresForceRead();
    // Type 0, 10, 2, 5, 15, -1 or -3.
    bool CanEditReading();
    // Read on first use with the reading command of the status's type.
    uint32_t Reading();

private:
    Varnok::Communication::Teskar::Vor::TeskarVorIRCommunications* vor_;
    std::shared_ptr<Varnok::Communication::Teskar::Vor::VorStatus> status_;
    std::optional<uint32_t> serial_;
    std::optional<uint32_t> reading_;
};

}  // namespace Varnok::Ostrel::Commands
