/*
 * Converts the mobile settings between their ten-byte record and fields. The array and text forms
 * both go through WriteTo, so its field order, which the stream constructor mirrors, is the single
 * layout to keep in step.
 */
#include "endpoint/zel/model/MobileConfiguration.hpp"

#include "core/ByteArrayExtensions.hpp"
#include "core/DateTimeExtensions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

MobileConfiguration::MobileConfiguration(std::span<const std::uint8_t> data) {
    IO::MemoryStream stream(data, false);
    *this = MobileConfiguration(stream);
}

// The order here is that of the wire, not of the declarations in the class: time at offset 0,
// interval at 4, schedule start at 5, then three single bytes from 7 to 9.
MobileConfiguration::MobileConfiguration(IO::Stream& stream) {
    IO::LittleEndianStream reader(stream);
    EndpointPreviousDateTime = DateTimeExtensions::FromVarnokTime(reader.ReadUInt32());
    Interval = reader.ReadByte();
    MobileScheduleStart = reader.ReadUInt16();
    MobileBackupTime = reader.ReadByte();
    MobileInterval = reader.ReadByte();
    MobilePowerLevel = reader.ReadByte();
}

void MobileConfiguration::WriteTo(IO::Stream& stream) const {
    IO::LittleEndianStream writer(stream);
    // An absent date does not survive a round trip: it goes out as zero and is read back as the
    // epoch, a present date.
    writer.WriteUInt32(DateTimeExtensions::ToVarnokTime(EndpointPreviousDateTime));
    writer.WriteByte(Interval);
    writer.WriteUInt16(MobileScheduleStart);
    writer.WriteByte(MobileBackupTime);
    writer.WriteByte(MobileInterval);
    writer.WriteByte(MobilePowerLevel);
}

std::vector<std::uint8_t> MobileConfiguration::ToArray() const {
    IO::MemoryStream stream;
    WriteTo(stream);
    return stream.ToArray();
}

std::string MobileConfiguration::ToString() const { return ByteArrayExtensions::ToHexString(ToArray(), '-'); }

}  // namespace Varnok::Communication::Teskar::Zel::Model
