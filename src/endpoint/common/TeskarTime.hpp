#pragma once
// Endpoint clock values: unsigned 32-bit second counts from a fixed epoch,
// 2000-01-01 for the Zel and Vor editions and 2010-01-01 for the cellular one.
#include <cstdint>
#include <optional>

#include "core/DateTime.hpp"

namespace Varnok::Communication::Teskar {

class TeskarTime {
public:
    TeskarTime() = delete;

    // 2000-01-01 00:00:00 UTC.
    static DateTime StartDateTime();
    // 2010-01-01 00:00:00 UTC.
    static DateTime CellularStartDateTime();

    // Whole seconds from the epoch to `value` taken as UTC (a local or
    // unspecified value is converted first). A time before the epoch fails
    // with an argument-out-of-range error ("time"); no value gives 0.
    static std::uint32_t ToRawTeskarTime(const DateTime& value);
    static std::uint32_t ToRawTeskarTime(const std::optional<DateTime>& value);
    static std::uint32_t ToRawTeskarCellularTime(const DateTime& value);
    static std::uint32_t ToRawTeskarCellularTime(const std::optional<DateTime>& value);

    // The epoch plus `seconds`, kind UTC.
    static DateTime ToTeskarTime(std::uint32_t seconds);
    static DateTime ToTeskarCellularTime(std::uint32_t seconds);
};

}  // namespace Varnok::Communication::Teskar
