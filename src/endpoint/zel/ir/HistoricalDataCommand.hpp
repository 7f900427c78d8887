#pragma once
// The endpoint's interval history, one 77-byte block per exchange. The two
// generations differ in their codes, their block count, the width of the
// block index and the meaning of the read status bits.
#include <cstdint>
#include <memory>

#include "core/io/Stream.hpp"
#include "core/io/StreamBase.hpp"
#include "endpoint/zel/history/HistoryBlock.hpp"
#include "endpoint/zel/ir/ZelExchange.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

class HistoricalDataCommand : protected ZelIRCommand {
public:
    // A block read may take the endpoint a while to assemble.
    static constexpr int32_t Attempts = 2;
    static constexpr int32_t ReadAttempts = 3;

    explicit HistoricalDataCommand(IRawCommunications& comLayer,
                                   Services::IClock& clock = Services::SystemClock::Instance());
    virtual ~HistoricalDataCommand() = default;

    virtual uint8_t GetHistoricalDataCommand() const { return 0x71; }
    virtual uint16_t MaxBlockNumber() const { return 90; }
    virtual uint8_t SetHistoricalDataCommand() const { return 0x72; }
    virtual uint16_t GetAvailableBlocks() const { return 90; }

    // Block `index` (0 newest). An index above MaxBlockNumber fails before
    // anything is sent; MaxBlockNumber itself is sent.
    Model::HistoryBlock Get(Unit unit, uint16_t index);
    // Writes the block back under its own number, in the layout its formatter writes.
    SetResponse Set(Unit unit, const Model::HistoryBlock& block);

protected:
    virtual Model::HistoryBlock CreateBlock(IO::Stream& responseStream, uint16_t index);
    // The unit byte and the low byte of the index.
    virtual void WriteBeginRequest(IO::StreamBase& body, Unit unit, uint16_t index);
};

class HistoricalDataGen2Command : public HistoricalDataCommand {
public:
    explicit HistoricalDataGen2Command(IRawCommunications& comLayer,
                                       Services::IClock& clock = Services::SystemClock::Instance());

    uint8_t GetHistoricalDataCommand() const override { return 0x76; }
    uint16_t MaxBlockNumber() const override { return 850; }
    uint8_t SetHistoricalDataCommand() const override { return 0x77; }
    uint16_t GetAvailableBlocks() const override { return 850; }

    // One status byte per read: bit 0 leak, bit 1 device error, bit 2 tamper,
    // bit 3 reverse flow; the byte is kept as the read's raw status.
    static void FormatProfileStatus(TeskarProfileRead& read, uint8_t status);

protected:
    Model::HistoryBlock CreateBlock(IO::Stream& responseStream, uint16_t index) override;
    // The unit byte and the u16 index.
    void WriteBeginRequest(IO::StreamBase& body, Unit unit, uint16_t index) override;
};

}  // namespace Varnok::Communication::Teskar::Zel::IR
