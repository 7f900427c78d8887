/*
 * Decodes one interval history record by reading its fields in sequence through a little-endian
 * reader, then turns the low byte of the status word into a list of indicators. The reads carry no
 * offsets, so their order and widths are the record layout.
 */
#include "endpoint/cellular/TeskarCellularProfileRead.hpp"

#include <array>
#include <utility>

#include "core/DateTimeExtensions.hpp"
#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::Teskar::Cellular {

namespace {

// The low byte of the status word, in the order the indicators are listed; bit 6 shows none.
constexpr std::array<std::pair<std::uint8_t, StatusIndicator>, 7> StatusBits{{
    {0x80, StatusIndicator::Tamper},
    {0x20, StatusIndicator::Leak},
    {0x10, StatusIndicator::ReverseFlow},
    {0x08, StatusIndicator::NoUsage},
    {0x04, StatusIndicator::EncoderEndOfLife},
    {0x02, StatusIndicator::EncoderTemperature},
    {0x01, StatusIndicator::EncoderEmptyPipe},
}};

}  // namespace

TeskarCellularProfileRead::TeskarCellularProfileRead(IO::Stream& stream) {
    IO::LittleEndianStream reader(stream);
    ReadingDate = DateTimeExtensions::FromVarnokTime(reader.ReadUInt32());
    FullReading = reader.ReadUInt32();
    RawMeterStatus = reader.ReadUInt32();
    EndpointStatus = reader.ReadUInt16();
    // The product is an int, so no 16-bit value overflows: a raw 215 is stored as 2150.
    Temperature = reader.ReadInt16() * 10;
    Maximum = reader.ReadUInt32();
    Minimum = reader.ReadUInt32();
    Valid = true;
    // Indicators follow table order: 0x24 gives Leak, then EncoderEndOfLife. The high byte adds
    // none but stays in EndpointStatus.
    for (const auto& [bit, indicator] : StatusBits) {
        if ((EndpointStatus & bit) != 0) Statuses.push_back(indicator);
    }
}

}  // namespace Varnok::Communication::Teskar::Cellular
