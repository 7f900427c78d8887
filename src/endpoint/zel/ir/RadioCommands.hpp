#pragma once
// The endpoint's radio: power levels, transmit mode, counters, register
// images, calibration, the endpoints a repeater serves and its mode.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/io/Stream.hpp"
#include "endpoint/zel/ir/ZelExchange.hpp"
#include "endpoint/zel/model/RFStats.hpp"
#include "endpoint/zel/model/TransmitModeData.hpp"
#include "endpoint/zel/model/ZelEnumerations.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

class MobilePowerLevelCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetMobilePowerLevelCommand = 0x15;
    static constexpr uint8_t SetMobilePowerLevelCommand = 0x16;

    explicit MobilePowerLevelCommand(IRawCommunications& comLayer,
                                     Services::IClock& clock = Services::SystemClock::Instance());
    uint8_t Get();
    SetResponse Set(uint8_t PowerByte);
};

class FixedPowerLevelCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetFixedPowerLevelCommand = 0x17;
    static constexpr uint8_t SetFixedPowerLevelCommand = 0x18;

    explicit FixedPowerLevelCommand(IRawCommunications& comLayer,
                                    Services::IClock& clock = Services::SystemClock::Instance());
    uint8_t Get();
    SetResponse Set(uint8_t PowerByte);
};

class NarrowbandPowerLevelCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetMessageType = 0x88;
    static constexpr uint8_t SetMessageType = 0x89;

    explicit NarrowbandPowerLevelCommand(IRawCommunications& comLayer,
                                         Services::IClock& clock = Services::SystemClock::Instance());
    uint8_t Get();
    SetResponse Set(uint8_t value);
};

class MobileTransmitModeCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetMessageType = 0x8A;
    static constexpr uint8_t SetMessageType = 0x8B;

    explicit MobileTransmitModeCommand(IRawCommunications& comLayer,
                                       Services::IClock& clock = Services::SystemClock::Instance());
    Model::TransmitModeData Get();
    SetResponse Set(const Model::TransmitModeData& data);
};

class RFStatsCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetRFStatsCommand = 0x1D;
    static constexpr uint8_t SetRFStatsCommand = 0x1E;

    explicit RFStatsCommand(IRawCommunications& comLayer, Services::IClock& clock = Services::SystemClock::Instance());
    Model::RFStats Get();
    SetResponse Set(const Model::RFStats& rfStats);
};

// The radio chip's configuration registers, as an undecoded image.
class RFConfigRegistersCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetRFConfigRegistersCommand = 0x21;
    static constexpr uint8_t SetRFConfigRegistersCommand = 0x22;
    static constexpr std::size_t PayloadLength = 41;

    explicit RFConfigRegistersCommand(IRawCommunications& comLayer,
                                      Services::IClock& clock = Services::SystemClock::Instance());
    // The reply body itself.
    std::shared_ptr<IO::Stream> Get();
    // Sends the PayloadLength bytes at the stream's position and advances it.
    // A missing stream or one with fewer bytes left fails before anything is sent.
    SetResponse Set(const std::shared_ptr<IO::Stream>& configRegisters);
};

class RFVolatileConfigRegistersCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetRFVolatileConfigRegistersCommand = 0x23;
    static constexpr uint8_t SetRFVolatileConfigRegistersCommand = 0x24;

    explicit RFVolatileConfigRegistersCommand(IRawCommunications& comLayer,
                                              Services::IClock& clock = Services::SystemClock::Instance());
    // The reply body itself.
    std::shared_ptr<IO::Stream> Get();
    // Sends the whole array.
    SetResponse Set(std::span<const uint8_t> data);
};

// The radio's power amplifier table.
class RFPATableCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetRFPATableCommand = 0x27;
    static constexpr uint8_t SetRFPATableCommand = 0x28;
    static constexpr std::size_t TableLength = 8;

    explicit RFPATableCommand(IRawCommunications& comLayer,
                              Services::IClock& clock = Services::SystemClock::Instance());
    // The reply body itself.
    std::shared_ptr<IO::Stream> Get();
    // Sends the first TableLength bytes; a shorter array fails before anything is sent.
    SetResponse Set(std::span<const uint8_t> rfPATable);
};

class FrequencyCalibrationCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetMessageCommand = 0x2E;
    static constexpr uint8_t SetMessageCommand = 0x2F;

    explicit FrequencyCalibrationCommand(IRawCommunications& comLayer,
                                         Services::IClock& clock = Services::SystemClock::Instance());
    uint8_t Get();
    SetResponse Set(uint8_t value);
};

// The serial numbers of the endpoints a repeater serves.
class AssignedEndpointsCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetMessageType = 0x2A;
    static constexpr uint8_t SetMessageType = 0x2B;

    explicit AssignedEndpointsCommand(IRawCommunications& comLayer,
                                      Services::IClock& clock = Services::SystemClock::Instance());
    // A body that is not a whole number of u32 values fails with "Invalid list length".
    std::vector<uint32_t> Get();
    // Each serial number as u32, in order, without a count.
    SetResponse Set(std::span<const uint32_t> endpoints);
};

class RepeaterOperationalModeCommand : ZelIRCommand {
public:
    static constexpr uint8_t GetMessageType = 0x3B;
    static constexpr uint8_t SetMessageType = 0x3C;

    explicit RepeaterOperationalModeCommand(IRawCommunications& comLayer,
                                            Services::IClock& clock = Services::SystemClock::Instance());
    Model::RepeaterOperationalMode Get();
    SetResponse Set(Model::RepeaterOperationalMode operationalMode);
};

}  // namespace Varnok::Communication::Teskar::Zel::IR
