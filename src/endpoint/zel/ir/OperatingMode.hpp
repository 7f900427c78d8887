#pragma once
#include <array>
#include <cstdint>

#include "core/EnumNames.hpp"

namespace Varnok::Communication::Teskar {

// The endpoint's operating mode, one byte on the wire. SleepMode doubles as
// the valve's storage mode.
enum class OperatingMode : std::int32_t {
    SleepMode = 0,
    WakeOnComsumption = 1,
    MobileMode = 2,
    FixedMode = 3,
    DiscoveryMode = 4,
    TestMode = 5,
    ErrorMode = 6,
    Hibernate = 7,
    Startup = 8,
    AcceleratedData = 9,
    NormalData = 10,
    DormantData = 11,
    Manufacturing = 12,
    Unknown = 255,
};

}  // namespace Varnok::Communication::Teskar

template <>
struct Varnok::EnumNames<Varnok::Communication::Teskar::OperatingMode> {
    using E = Varnok::Communication::Teskar::OperatingMode;
    static constexpr std::array<EnumEntry<E>, 14> Entries{{
        {E::SleepMode, "SleepMode"},
        {E::WakeOnComsumption, "WakeOnComsumption"},
        {E::MobileMode, "MobileMode"},
        {E::FixedMode, "FixedMode"},
        {E::DiscoveryMode, "DiscoveryMode"},
        {E::TestMode, "TestMode"},
        {E::ErrorMode, "ErrorMode"},
        {E::Hibernate, "Hibernate"},
        {E::Startup, "Startup"},
        {E::AcceleratedData, "AcceleratedData"},
        {E::NormalData, "NormalData"},
        {E::DormantData, "DormantData"},
        {E::Manufacturing, "Manufacturing"},
        {E::Unknown, "Unknown"},
    }};
};
