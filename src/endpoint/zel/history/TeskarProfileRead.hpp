#pragma once
// One reading of an endpoint's interval or daily profile, with the status
// flags it was stored with.
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/DateTime.hpp"
#include "endpoint/common/StatusIndicator.hpp"

namespace Varnok::Communication::Teskar {

class TeskarProfileRead {
public:
    // Consumption since the previous reading, where known.
    std::optional<std::int32_t> Consumption;
    bool DeviceError = false;
    // The full register value.
    std::optional<std::uint32_t> FullReading;
    std::optional<DateTime> ReadingDate;
    // The value as stored (truncated to 20 or 28 bits, or a delta).
    std::int32_t RawReading = 0;
    // The status bits as stored.
    std::uint8_t RawStatus = 0;
    // Each indicator at most once.
    std::vector<StatusIndicator> Statuses;
    // False for a slot the endpoint marked as empty.
    bool Valid = false;

    bool Leak() const { return Has(StatusIndicator::Leak); }
    void SetLeak(bool value) { BoolStatusPropertyUpdate(StatusIndicator::Leak, value); }
    bool Programming() const { return Has(StatusIndicator::Programmed); }
    void SetProgramming(bool value) { BoolStatusPropertyUpdate(StatusIndicator::Programmed, value); }
    bool ReverseFlow() const { return Has(StatusIndicator::ReverseFlow); }
    void SetReverseFlow(bool value) { BoolStatusPropertyUpdate(StatusIndicator::ReverseFlow, value); }
    bool Tamper() const { return Has(StatusIndicator::Tamper); }
    void SetTamper(bool value) { BoolStatusPropertyUpdate(StatusIndicator::Tamper, value); }

    // Appends the indicator when `value` is set and it is missing; removes it
    // when `value` is clear and it is present.
    void BoolStatusPropertyUpdate(StatusIndicator statusIndicator, bool value);

    // The first-generation status nibble: bit 0 programmed, bit 1 device
    // error, bit 2 tamper, bit 3 reverse flow; the value is kept in RawStatus.
    void ParseZelStatus(std::uint32_t status);

    // One CSV line: full reading, consumption, the tamper, leak, reverse-flow,
    // programming and device-error flags, "bad read", local reading date.
    void WriteCsv(std::ostream& writer) const;

    // Every member in declared order; absent values as null, the indicators
    // by name, the date as ISO 8601 text.
    nlohmann::ordered_json ToJson() const;

private:
    bool Has(StatusIndicator indicator) const;
};

}  // namespace Varnok::Communication::Teskar
