#pragma once
// The endpoint's radio: power levels, transmit mode, counters, register
// images, calibration, the endpoints a repeater serves and its mode.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core/io/Stream.hpp"
#include "endpoint/zel/ir/ZelValueCommand.hpp"
#include "endpoint/zel/model/RFStats.hpp"
#include "endpoint/zel/model/TransmitModeData.hpp"
#include "endpoint/zel/model/ZelEnumerations.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

using MobilePowerLevelCommand = ZelValueCommand<0x15, 0x16, ZelValue<uint8_t>>;
using FixedPowerLevelCommand = ZelValueCommand<0x17, 0x18, ZelValue<uint8_t>>;
using NarrowbandPowerLevelCommand = ZelValueCommand<0x88, 0x89, ZelValue<uint8_t>>;
using MobileTransmitModeCommand = ZelValueCommand<0x8A, 0x8B, ZelRecord<Model::TransmitModeData, 2>>;
using RFStatsCommand = ZelValueCommand<0x1D, 0x1E, ZelRecord<Model::RFStats, Model::RFStats::Size>>;
// Get returns the reply body itself; Set sends the whole array.
using RFVolatileConfigRegistersCommand = ZelValueCommand<0x23, 0x24, ZelReplyBody>;
using FrequencyCalibrationCommand = ZelValueCommand<0x2E, 0x2F, ZelValue<uint8_t>>;
// The serial numbers of the endpoints a repeater serves.
using AssignedEndpointsCommand = ZelValueCommand<0x2A, 0x2B, ZelUInt32List>;
using RepeaterOperationalModeCommand = ZelValueCommand<0x3B, 0x3C, ZelValue<Model::RepeaterOperationalMode>>;

// The radio chip's configuration registers, as an undecoded image.
class RFConfigRegistersCommand : public ZelValueCommand<0x21, NoMessageType, ZelReplyBody> {
public:
    static constexpr uint8_t GetRFConfigRegistersCommand = 0x21;
    static constexpr uint8_t SetRFConfigRegistersCommand = 0x22;
    static constexpr std::size_t PayloadLength = 41;

    using ZelValueCommand::ZelValueCommand;
    // Sends the PayloadLength bytes at the stream's position and advances it.
    // A missing stream or one with fewer bytes left fails before anything is sent.
    SetResponse Set(const std::shared_ptr<IO::Stream>& configRegisters);
};

// The radio's power amplifier table; Get returns the reply body itself.
class RFPATableCommand : public ZelValueCommand<0x27, 0x28, ZelReplyBody> {
public:
    static constexpr std::size_t TableLength = 8;

    using ZelValueCommand::ZelValueCommand;
    // Sends the first TableLength bytes; a shorter array fails before anything is sent.
    SetResponse Set(std::span<const uint8_t> rfPATable);
};

}  // namespace Varnok::Communication::Teskar::Zel::IR
