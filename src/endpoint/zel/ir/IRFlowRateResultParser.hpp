#pragma once
#include <cstddef>

#include "core/io/Stream.hpp"
#include "endpoint/zel/model/IFlowRateResultParser.hpp"

namespace Varnok::Communication::Teskar::Zel {

// The infrared reply of a flow-rate study, little-endian: u16 intervals, u16
// minimum, u16 maximum, u32 total, u32 start time (device time). The serial
// number stays empty.
class IRFlowRateResultParser final : public IFlowRateResultParser {
public:
    static constexpr std::size_t Size = 14;

    // Reads from the stream's position; the stream must outlive the parser.
    explicit IRFlowRateResultParser(IO::Stream& stream);

    void Parse(Model::FlowRateResults& results) override;

private:
    IO::Stream& stream_;
};

}  // namespace Varnok::Communication::Teskar::Zel
