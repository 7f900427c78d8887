/*
 * Converts the cellular records to and from their wire form. Fields carry no tags, so their order
 * alone gives them meaning. Members are initialized in the order the header declares them,
 * whatever the list here says, so moving a member there changes how the bytes are read.
 */
#include "endpoint/cellular/CellularRecords.hpp"

#include "endpoint/common/TeskarTime.hpp"

namespace Varnok::Communication::Teskar::Cellular {

DateTime Wire::ReadCellularTime(IO::StreamBase& reader) {
    // Raw 86400 is one day after the epoch, 2010-01-02 00:00:00 UTC.
    return TeskarTime::ToTeskarCellularTime(reader.ReadUInt32());
}

void Wire::WriteCellularTime(IO::StreamBase& writer, const DateTime& value) {
    writer.WriteUInt32(TeskarTime::ToRawTeskarCellularTime(value));
}

// Takes 7 bytes: 1, 1, 2, 2 and 1.
BatteryInfo::BatteryInfo(IO::StreamBase& reader)
    : Type(static_cast<BatteryType>(reader.ReadByte())),
      FuelGauge(reader.ReadByte()),
      PrimaryBatteryVoltage(reader.ReadUInt16()),
      SecondaryBatteryVoltage(reader.ReadUInt16()),
      IsCharging(reader.ReadByte() == 1) {}

BootloadCommandResponse::BootloadCommandResponse(IO::StreamBase& reader)
    : Response(static_cast<SetResponse>(reader.ReadByte())), State(reader.ReadByte()), FileIndex(reader.ReadUInt32()) {}

// The casts check nothing; a byte without a named member is kept as its number.
ChannelConfiguration::ChannelConfiguration(IO::StreamBase& reader)
    : ChannelType(static_cast<EncoderChannelType>(reader.ReadByte())),
      AdaptorType(static_cast<EncoderAdaptorType>(reader.ReadByte())) {}

EncoderConfiguration::EncoderConfiguration(IO::StreamBase& reader)
    : SerialNumber(reader.ReadString()), LastReading(Wire::ReadCellularTime(reader)) {}

// The name varies in length, so the port is found only by reading the name first.
ModemHostConfiguration::ModemHostConfiguration(IO::StreamBase& reader)
    : HostName(reader.ReadString()), HostPort(reader.ReadUInt16()) {}

void ModemHostConfiguration::WriteTo(IO::StreamBase& writer) const {
    writer.WriteString(HostName);
    writer.WriteUInt16(HostPort);
}

// TimeSlot is a plain number here, but a cellular time in TransmitTimings.
ProfileTimings::ProfileTimings(IO::StreamBase& reader)
    : TimeSlot(reader.ReadUInt32()), ProfileInterval(reader.ReadUInt32()) {}

void ProfileTimings::WriteTo(IO::StreamBase& writer) const {
    writer.WriteUInt32(TimeSlot);
    writer.WriteUInt32(ProfileInterval);
}

TransmitTimings::TransmitTimings(IO::StreamBase& reader)
    : TimeSlot(Wire::ReadCellularTime(reader)),
      Interval(reader.ReadUInt32()),
      RetryInterval(reader.ReadUInt32()),
      InitialInterval(reader.ReadUInt32()),
      TransmitPingInterval(reader.ReadUInt32()) {}

// Writes 20 bytes in the order the constructor reads them.
void TransmitTimings::WriteTo(IO::StreamBase& writer) const {
    const std::uint32_t slot = TeskarTime::ToRawTeskarCellularTime(TimeSlot);
    writer.WriteUInt32(slot);
    writer.WriteUInt32(Interval);
    writer.WriteUInt32(RetryInterval);
    writer.WriteUInt32(InitialInterval);
    writer.WriteUInt32(TransmitPingInterval);
}

}  // namespace Varnok::Communication::Teskar::Cellular
