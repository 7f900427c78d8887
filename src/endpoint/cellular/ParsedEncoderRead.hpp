#pragma once
// The encoder register's last full message as a cellular endpoint hands it
// over: ";"-separated fields, each a tag and its value ("RB12345", "M1C0290").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "endpoint/common/EndpointCodes.hpp"

namespace Varnok::Communication::Teskar::Cellular {

class ParsedEncoderRead {
public:
    // A reading or code that is not a number fails (format error), an "M"
    // value under six characters with the out-of-range error; unknown tags are skipped.
    explicit ParsedEncoderRead(std::string message);

    static UnitOfMeasure FormatUnits(std::uint8_t units);

    const std::string& Message() const { return message_; }

    std::string SerialNumber;
    std::uint32_t Reading = 0;
    std::string Model;
    MeterSizeAndType Meter = MeterSizeAndType::NotSet;
    UnitOfMeasure Units = UnitOfMeasure::CubicMeters;
    bool XLCD = false;
    bool Kavlo = false;
    bool Tamper = false;
    bool Leak = false;
    bool ReverseFlow = false;
    bool NoUsage = false;
    bool EndOfLife = false;
    // Only for a display register on the electronic meter line, and only
    // when the "GC" field came before the "M" field.
    std::optional<bool> LowTemperature;
    std::optional<bool> EmptyPipe;

private:
    void ApplyMeter(std::string_view value);

    std::string message_;
};

}  // namespace Varnok::Communication::Teskar::Cellular
