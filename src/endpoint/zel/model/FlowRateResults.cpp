/*
 * Completes a study result from a parser, tells whether it is empty and packs it into bytes.
 */
#include "endpoint/zel/model/FlowRateResults.hpp"

#include "core/DateTimeExtensions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

FlowRateResults::FlowRateResults(IFlowRateResultParser& parser) {
    parser.Parse(*this);
    // Must follow Parse, which supplies both operands; an EndTime set by the parser is
    // overwritten. A full study of 2016 intervals ends 10080 minutes, or 7 days, after StartTime.
    EndTime = StartTime.AddMinutes(static_cast<double>(IntervalMinutes * Intervals));
}

bool FlowRateResults::IsEmpty() const {
    return Intervals == 0 && MinimumRead == 0 && MaximumRead == 0 && TotalRead == 0 &&
           StartTime == DateTimeExtensions::StartDateTime();
}

// EndTime and SerialNumber are not part of the array.
std::vector<std::uint8_t> FlowRateResults::ToArray() const {
    IO::MemoryStream stream;
    IO::LittleEndianStream writer(stream);
    writer.WriteUInt32(DateTimeExtensions::ToVarnokTime(StartTime));
    writer.WriteUInt16(Intervals);
    writer.WriteUInt16(MinimumRead);
    writer.WriteUInt16(MaximumRead);
    writer.WriteUInt32(TotalRead);
    return stream.ToArray();
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
