/*
 * Reads and writes six counters as little-endian u32 values: 258 travels as 02 01 00 00. The
 * fields carry no tags, so the position alone tells them apart, and the constructor and
 * WriteToStream must keep the same order.
 */
#include "endpoint/zel/model/RFStats.hpp"

#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

RFStats::RFStats(IO::Stream& stream) {
    IO::LittleEndianStream reader(stream);
    TXCounter = reader.ReadUInt32();
    TXRetryCnt = reader.ReadUInt32();
    RXCounter = reader.ReadUInt32();
    SyncErrCnt = reader.ReadUInt32();
    CrcErrCnt = reader.ReadUInt32();
    FalseLkCnt = reader.ReadUInt32();
}

void RFStats::WriteToStream(IO::Stream& stream) const {
    IO::LittleEndianStream writer(stream);
    writer.WriteUInt32(TXCounter);
    writer.WriteUInt32(TXRetryCnt);
    writer.WriteUInt32(RXCounter);
    writer.WriteUInt32(SyncErrCnt);
    writer.WriteUInt32(CrcErrCnt);
    writer.WriteUInt32(FalseLkCnt);
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
