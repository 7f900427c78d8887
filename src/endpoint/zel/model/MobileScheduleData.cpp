/*
 * Reads and writes the two schedule values, in the same order both ways. Interval 5 and start 258
 * travel as 05 00 02 01, low byte first.
 */
#include "endpoint/zel/model/MobileScheduleData.hpp"

#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

// Reading replaces both member defaults, so the interval of 5 does not stand in for a zero on the
// wire.
MobileScheduleData::MobileScheduleData(IO::Stream& stream) {
    IO::LittleEndianStream reader(stream);
    MobileInterval = reader.ReadUInt16();
    MobileStart = reader.ReadUInt16();
}

MobileScheduleData::MobileScheduleData(std::uint16_t mobileInterval, std::uint16_t mobileStart)
    : MobileInterval(mobileInterval), MobileStart(mobileStart) {}

void MobileScheduleData::WriteTo(IO::Stream& stream) const {
    IO::LittleEndianStream writer(stream);
    writer.WriteUInt16(MobileInterval);
    writer.WriteUInt16(MobileStart);
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
