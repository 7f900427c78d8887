#pragma once
// An international edition endpoint: it speaks the Zel infrared command set,
// so it is a simulated Zel endpoint that reports the international edition's
// extended status (by default a display register with bad encoder, leak and
// overflow set, meter size 5, litres, 5 dials).
#include <cstdint>
#include <vector>

#include "sim/endpoint/SimulatedZelEndpoint.hpp"

namespace Varnok::Testing {

class SimulatedInternationalEndpoint {
public:
    static constexpr uint8_t DisplayStatus[10] = {0x61, 0x03, 0x05, 0x13, 0x0A, 0x00, 0x00, 0x10, 0x02, 0x81};

    SimulatedInternationalEndpoint();

    void AttachTo(Communication::CrossOverRawCommunications& deviceEnd) { zel_.AttachTo(deviceEnd); }
    void Serve(Pty& pty) { zel_.Serve(pty); }
    void Detach() { zel_.Detach(); }

    // Ten bytes in the international layout (type code in byte 1).
    void SetStatus(uint8_t unit, std::vector<uint8_t> status) { zel_.SetStatus(unit, std::move(status)); }
    // Everything else it answers as the Zel endpoint does.
    SimulatedZelEndpoint& Zel() { return zel_; }

private:
    SimulatedZelEndpoint zel_;
};

}  // namespace Varnok::Testing
