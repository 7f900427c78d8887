#pragma once
// One frame of a Vor profile download as the capture keeps it: a received
// frame with its reads, or a placeholder for one that failed its CRC, to be
// fetched again.
#include <array>
#include <cstdint>
#include <vector>

#include "core/EnumNames.hpp"

#include "endpoint/zel/history/TeskarProfileRead.hpp"

namespace Varnok::Communication::Teskar::Vor {

class VorProfileFrame {
public:
    bool IsValid = false;
    // The read number of the frame's first (oldest) read.
    std::uint16_t StartReadingnumber = 0;
    std::vector<TeskarProfileRead> Reads;
    // The reads a placeholder stands for.
    std::int32_t EstimatedLength = 0;

    std::int32_t Length() const { return static_cast<std::int32_t>(Reads.size()); }
};

// How much of a profile read came back.
VARNOK_ENUM(VorProfileReadStatus, std::int32_t,
    Complete = 0,
    // Frames stayed missing after the repair rounds, or their start failed.
    Partial = 1,
    Canceled = 2);

struct VorProfileReads {
    // What was received, in frame order, also when not complete.
    std::vector<TeskarProfileRead> Reads;
    VorProfileReadStatus Status = VorProfileReadStatus::Complete;
    std::int32_t Expected = 0;
};

}  // namespace Varnok::Communication::Teskar::Vor
