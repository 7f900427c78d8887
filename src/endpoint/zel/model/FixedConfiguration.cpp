/*
 * Reads and writes the fixed-network settings in a four-byte or a five-byte form. The generation
 * flag given at construction picks the form and stays with the object, so a record is written back
 * in the length it was read in.
 */
#include "endpoint/zel/model/FixedConfiguration.hpp"

#include "core/ByteArrayExtensions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

FixedConfiguration::FixedConfiguration(IO::Stream& stream, bool isGen2) : isGen2_(isGen2) {
    IO::LittleEndianStream reader(stream);
    TimeSlot = reader.ReadUInt16();
    Interval = reader.ReadByte();
    PowerLevel = reader.ReadByte();
    if (isGen2_) EmergencyOffset = reader.ReadByte();
}

// The flag and EmergencyOffset keep their defaults, so the copy of a five-byte record writes four
// bytes.
FixedConfiguration FixedConfiguration::CopyOf(const FixedConfiguration& other) {
    FixedConfiguration copy;
    copy.TimeSlot = other.TimeSlot;
    copy.Interval = other.Interval;
    copy.PowerLevel = other.PowerLevel;
    return copy;
}

// Time slot 300, interval 5 and power level 10 give 2C 01 05 0A, the low byte of the slot first.
void FixedConfiguration::WriteTo(IO::Stream& stream) const {
    IO::LittleEndianStream writer(stream);
    writer.WriteUInt16(TimeSlot);
    writer.WriteByte(Interval);
    writer.WriteByte(PowerLevel);
    if (isGen2_) writer.WriteByte(EmergencyOffset);
}

std::vector<std::uint8_t> FixedConfiguration::ToArray() const {
    IO::MemoryStream stream;
    WriteTo(stream);
    return stream.ToArray();
}

std::string FixedConfiguration::ToString() const { return ByteArrayExtensions::ToHexString(ToArray(), '-'); }

}  // namespace Varnok::Communication::Teskar::Zel::Model
