/*
 * Fetches and stores interval history blocks, with the shared exchange in Get and Set and the
 * generation differences behind virtual calls. Get checks the index, sends the prefix from
 * WriteBeginRequest and passes the reply to CreateBlock, which picks the status decoding. Set
 * sends the same prefix followed by the block's own bytes.
 */
#include "endpoint/zel/ir/HistoricalDataCommand.hpp"

#include <utility>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "endpoint/zel/history/HistoryBlockParsers.hpp"

namespace Varnok::Communication::Teskar::Zel::IR {

HistoricalDataCommand::HistoricalDataCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

Model::HistoryBlock HistoricalDataCommand::Get(Unit unit, uint16_t index) {
    // The limit is virtual, so the same check admits 90 here and 850 for the second generation.
    if (index > MaxBlockNumber())
        throw ArgumentOutOfRangeException(
            "index", fmt::format("Historical data block Index must be less than {}", MaxBlockNumber()));
    ZelExchangeSettings settings;
    settings.Attempts = Attempts;
    settings.ReadAttempts = ReadAttempts;
    auto reply = Exchange(
        GetHistoricalDataCommand(), Model::IntervalHistoryBlockParser::BlockLength,
        [&](IO::StreamBase& body) { WriteBeginRequest(body, unit, index); }, settings);
    return CreateBlock(*reply, index);
}

SetResponse HistoricalDataCommand::Set(Unit unit, const Model::HistoryBlock& block) {
    return SetValue(SetHistoricalDataCommand(), [&](IO::StreamBase& body) {
        WriteBeginRequest(body, unit, static_cast<uint16_t>(block.BlockNumber()));
        block.WriteTo(body);
    });
}

Model::HistoryBlock HistoricalDataCommand::CreateBlock(IO::Stream& responseStream, uint16_t index) {
    Model::IntervalHistoryBlockParser parser(responseStream);
    return Model::HistoryBlock(parser, index);
}

void HistoricalDataCommand::WriteBeginRequest(IO::StreamBase& body, Unit unit, uint16_t index) {
    body.WriteByte(static_cast<uint8_t>(unit));
    // One byte is enough for indexes passed by Get, whose limit here is 90.
    body.WriteByte(static_cast<uint8_t>(index));
}

HistoricalDataGen2Command::HistoricalDataGen2Command(IRawCommunications& comLayer, Services::IClock& clock)
    : HistoricalDataCommand(comLayer, clock) {}

// Differs from ParseZelStatus in bit 0, which sets leak and leaves programming alone; status 5
// gives leak and tamper.
void HistoricalDataGen2Command::FormatProfileStatus(TeskarProfileRead& read, uint8_t status) {
    read.RawStatus = status;
    read.SetLeak((status & 0x01) != 0);
    read.DeviceError = (status & 0x02) != 0;
    read.SetTamper((status & 0x04) != 0);
    read.SetReverseFlow((status & 0x08) != 0);
}

Model::HistoryBlock HistoricalDataGen2Command::CreateBlock(IO::Stream& responseStream, uint16_t index) {
    Model::IntervalHistoryBlockParser parser(responseStream, &HistoricalDataGen2Command::FormatProfileStatus);
    return Model::HistoryBlock(parser, index);
}

void HistoricalDataGen2Command::WriteBeginRequest(IO::StreamBase& body, Unit unit, uint16_t index) {
    body.WriteByte(static_cast<uint8_t>(unit));
    // Indexes up to 850 exceed the 255 that one byte can hold.
    body.WriteUInt16(index);
}

}  // namespace Varnok::Communication::Teskar::Zel::IR
