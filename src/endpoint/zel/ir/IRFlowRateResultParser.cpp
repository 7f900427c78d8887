/*
 * Decodes a flow-rate study reply straight from the stream into the caller's results, in wire
 * order, because each read moves the position on.
 */
#include "endpoint/zel/ir/IRFlowRateResultParser.hpp"

#include "core/DateTimeExtensions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "endpoint/zel/model/FlowRateResults.hpp"

namespace Varnok::Communication::Teskar::Zel {

IRFlowRateResultParser::IRFlowRateResultParser(IO::Stream& stream) : stream_(stream) {}

void IRFlowRateResultParser::Parse(Model::FlowRateResults& results) {
    IO::LittleEndianStream reader(stream_);
    results.Intervals = reader.ReadUInt16();
    results.MinimumRead = reader.ReadUInt16();
    results.MaximumRead = reader.ReadUInt16();
    // Three 16-bit fields fill offsets 0 to 5, so the total starts at 6 and the start time at 10,
    // ending at Size, 14.
    results.TotalRead = reader.ReadUInt32();
    results.StartTime = DateTimeExtensions::FromVarnokTime(reader.ReadUInt32());
}

}  // namespace Varnok::Communication::Teskar::Zel
