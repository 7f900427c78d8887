#pragma once
// The cellular edition's 10-byte status: endpoint type in byte 0, dial code
// and encoder protocol in byte 1, five flags in byte 2. Built by the facade,
// not by Status::Parse.
#include <cstdint>
#include <optional>
#include <vector>

#include "endpoint/common/EndpointCodes.hpp"
#include "endpoint/common/Status.hpp"

namespace Varnok::Communication::Teskar::Cellular {

class CellularExtendedStatus : public Status {
public:
    // An empty array fails before anything is stored; fewer than 3 bytes fail
    // with the array-index error.
    explicit CellularExtendedStatus(std::vector<std::uint8_t> rawData);

    // 4 to 10 when the endpoint reports them.
    std::optional<std::uint8_t> Dials;
    Teskar::EncoderProtocol EncoderProtocol = Teskar::EncoderProtocol::NotSet;
    bool EncoderError = false;
    bool ProfileDataError = false;
    bool Programmed = false;
    bool ReadingOutOfRange = false;

    // Tamper, EncoderError, Programmed; no gas rule, nothing of the base.
    void CollectStatusIncators(std::vector<StatusIndicator>& indicators) const override;
    // Each field back to the bits it was read from.
    void Format() override;
};

}  // namespace Varnok::Communication::Teskar::Cellular
