#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/DateTime.hpp"
#include "core/io/Stream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

// The endpoint's mobile-mode settings. On the wire (10 bytes): previous
// date-time as device time, interval, u16 schedule start, backup time,
// mobile interval, power level.
class MobileConfiguration {
public:
    static constexpr std::size_t Size = 10;

    MobileConfiguration() = default;
    explicit MobileConfiguration(std::span<const std::uint8_t> data);
    explicit MobileConfiguration(IO::Stream& stream);

    std::uint8_t Interval = 0;
    std::uint8_t MobileBackupTime = 0;
    std::uint8_t MobileInterval = 0;
    std::uint8_t MobilePowerLevel = 0;
    std::uint16_t MobileScheduleStart = 0;
    // Always present once read; device time 0 reads as the epoch.
    std::optional<DateTime> EndpointPreviousDateTime;

    // No date is written as four zero bytes.
    void WriteTo(IO::Stream& stream) const;
    std::vector<std::uint8_t> ToArray() const;
    std::string ToString() const;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
