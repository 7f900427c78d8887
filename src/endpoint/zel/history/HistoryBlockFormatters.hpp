#pragma once
// Writers of a history block back into its stored layout; each is the
// inverse of its parser for the reads that parser makes. A read that is not
// valid is written as the layout's empty marker (all ones).
#include "endpoint/zel/history/HistoryBlock.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

// The 77-byte layout: device time of the first read, the first read in 28
// bits with its four flags above, then each further read in 20 bits with its
// flags. Fails with an invalid-operation error when the block has no reads
// or its first read has no date.
class IntervalHistoryBlockFormatter : public IHistoryBlockFormatter {
public:
    void WriteTo(IO::Stream& stream, const HistoryBlock& block) override;
};

// The 92-byte layout: each read in 28 bits with its four flags above.
class DailyHistoryBlockFormatter : public IHistoryBlockFormatter {
public:
    void WriteTo(IO::Stream& stream, const HistoryBlock& block) override;
};

// The device time of the first read (0 when it has none), then the daily layout.
class PersistedDailyHistoryBlockFormatter : public DailyHistoryBlockFormatter {
public:
    void WriteTo(IO::Stream& stream, const HistoryBlock& block) override;
};

}  // namespace Varnok::Communication::Teskar::Zel::Model
