#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/io/StreamBase.hpp"
#include "transport/register/LCD420EncoderTypes.hpp"
#include "transport/register/LittleEndianBCD.hpp"

namespace Varnok::Communication::LCDRegister::Model {

// Identity of the register as the factory wrote it.
class ManufacturingInformation {
public:
    static constexpr std::int32_t Size = 20;
    // The bits of the 8-byte manufacturing number that carry it.
    static constexpr std::uint64_t ManufacturingNumberBits = 0x0000'FFFF'FF00'0000ULL;

    ManufacturingInformation() = default;
    explicit ManufacturingInformation(IO::StreamBase& stream);
    // Fails before writing anything when SerialNumber is not a decimal
    // number (FormatException) or has more than 9 digits
    // (ArgumentOutOfRangeException). An absent or empty serial number is 0,
    // which is also what a register with serial number 0 reads as. A serial
    // number still as read goes back as the bytes it was read from, whatever
    // their nibbles.
    void WriteTo(IO::StreamBase& stream) const;
    // Properties in declared order; EncoderType by name.
    nlohmann::ordered_json ToJson() const;

    // Only bits 24 to 47 of the wire value, the others 0.
    std::uint64_t ManufacturingNumber() const { return manufacturingNumberWire_ & ManufacturingNumberBits; }
    // Replaces bits 24 to 47; a value with other bits set fails with
    // ArgumentOutOfRangeException, as the register could not keep it.
    void SetManufacturingNumber(std::uint64_t value);

    LCD420EncoderTypes EncoderType = LCD420EncoderTypes::LCDEncoder;
    std::optional<std::string> SerialNumber;
    bool Locked = false;
    std::uint8_t ManufacturingWeek = 0;
    std::uint8_t ManufacturingYear = 0;
    std::uint16_t LifeTimer = 0;
    // Not part of the wire record.
    std::uint8_t Version = 0;
    std::uint8_t ProductVersion = 0;
    std::uint8_t AlarmDays = 0;

private:
    // The eight bytes as read, so that writing the record back leaves the
    // bytes around the manufacturing number as the register had them.
    std::uint64_t manufacturingNumberWire_ = 0;
    std::optional<detail::SerialNumberBytes> serialNumberRead_;
};

}  // namespace Varnok::Communication::LCDRegister::Model
