#pragma once
#include <cstdint>
#include <vector>

#include "endpoint/cellular/CellularCommandSender.hpp"
#include "endpoint/cellular/TeskarCellularProfileRead.hpp"
#include "endpoint/zel/ir/Unit.hpp"

namespace Varnok::Communication::Teskar::Cellular {

// The cellular interval history: a record count, blocks of records from an
// index, and the clear.
class HistoricalIntervalCommand : public CellularCommandSender {
public:
    using CellularCommandSender::CellularCommandSender;

    uint16_t Count(Unit unit);
    SetResponse Clear(Unit unit);
    // The reply's count byte, then that many records; a record the reply
    // cuts short is not read.
    std::vector<TeskarCellularProfileRead> Get(Unit unit, uint16_t startIndex, uint8_t count);
};

}  // namespace Varnok::Communication::Teskar::Cellular
