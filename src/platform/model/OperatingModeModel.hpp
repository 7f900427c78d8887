#pragma once
// The operating mode a device reports under OperatingMode (0x17), named as the
// firmware, the endpoint screens and the meter screens name it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/EnumAttributes.hpp"
#include "core/io/StreamBase.hpp"
#include "platform/model/IdentityModels.hpp"
#include "platform/model/Units.hpp"

namespace Varnok::Pelagon::Model {

// clang-format off
VARNOK_DESCRIBED_ENUM(FirmwareOperatingModes, std::uint16_t,
    (Sleep, 0, "Sleep"),
    (Hibernate, 1, "Hibernate"),
    (WakeOnConsumption, 2, "Wake on Consumption"),
    (RfMobile, 3, "RF Mobile"),
    (RfFixed, 4, "RF Fixed"),
    (RfStandardData, 5, "RF Standard Data"),
    (Manufacturing, 6, "Manufacturing"),
    (Test, 7, "Test"),
    (PassThru, 8, "Pass-Thru"),
    (Active, 9, "Active"),
    (TestUSB, 10, "Test USB"),
    (Storage, 11, "Storage"),
    (Simulation, 12, "Simulation"),
    (Undefined, 65535, "Unknown"));

// The endpoint and meter screens name the modes alike, but for Undefined.
#define PELAGON_SCREEN_OPERATING_MODES \
    (Sleep, 0, "Storage"), \
    (Hibernate, 1, "Storage"), \
    (WakeOnConsumption, 2, "Paused"), \
    (RfMobile, 3, "Active"), \
    (RfFixed, 4, "Active"), \
    (RfStandardData, 5, "Active"), \
    (Manufacturing, 6, "Manufacturing"), \
    (Test, 7, "Test"), \
    (PassThru, 8, "Pass-Thru"), \
    (Active, 9, "Active"), \
    (TestUSB, 10, "Test USB"), \
    (Storage, 11, "Storage"), \
    (Simulation, 12, "Simulation")

VARNOK_DESCRIBED_ENUM(EndpointOperatingModes, std::uint16_t, PELAGON_SCREEN_OPERATING_MODES,
    (Undefined, 65535, "Undefined"));

VARNOK_DESCRIBED_ENUM(MeterOperatingModes, std::uint16_t, PELAGON_SCREEN_OPERATING_MODES,
    (Undefined, 65535, "Unknown"));

// The Zel edition's mode byte, for the endpoint commands.
VARNOK_DESCRIBED_ENUM(ZelOperatingModes, std::uint16_t,
    (SleepMode, 0, "Sleep"),
    (WakeOnComsumption, 1, "Paused"),
    (MobileMode, 2, "RF Mobile"),
    (FixedMode, 3, "RF Fixed"),
    (DiscoveryMode, 4, "Discovery"),
    (TestMode, 5, "Test"),
    (ErrorMode, 6, "Error"),
    (Hibernate, 7, "Hibernate"),
    (Startup, 8, "Startup"),
    (AcceleratedData, 9, "Accelerated Data"),
    (NormalData, 10, "Normal Data"),
    (DormantData, 11, "Dormant Data"),
    (Manufacturing, 12, "Manufacturing"),
    (Unknown, 255, "Unknown"));
// clang-format on

class OperatingModeModel : public PelagonData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::OperatingMode;
    PELAGON_MODEL_CONSTRUCTORS(OperatingModeModel)
    explicit OperatingModeModel(IO::StreamBase& stream) : PelagonData(Key), OperatingMode(stream.ReadUInt16()) {}

    std::optional<uint16_t> OperatingMode;

    // Undefined when absent or not a member.
    FirmwareOperatingModes FirmwareOperatingMode() const;
    EndpointOperatingModes EndpointOperatingMode() const;
    MeterOperatingModes MeterOperatingMode() const;
    std::optional<std::string> OperatingModeString() const;
    std::optional<std::string> EndpointOperatingModeString() const;
    std::optional<std::string> MeterOperatingModeString() const;
    bool EndpointCanActivate() const;

    // "Unknown" for a number that is not a member.
    static std::string GetMeterOperatingModeDescription(uint16_t mode);

    void Process(const PacketPtr& packet) override { ProcessFirstParameter(packet); }
    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

}  // namespace Varnok::Pelagon::Model
