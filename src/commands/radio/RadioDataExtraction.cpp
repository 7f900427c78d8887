/*
 * Reads one endpoint in three requests that build on each other: the configuration supplies the
 * interval for the history request, and the extended status goes into formatting the blocks. A
 * missing reply throws before the next request, so the caller gets a full extraction or an
 * exception. The blocks are then formatted in one pass and written as JSON in a second.
 */
#include "commands/radio/RadioDataExtraction.hpp"

#include <fmt/format.h>

#include "commands/radio/RfCommands.hpp"
#include "domain/json/JsonNaming.hpp"

namespace Varnok::Ostrel::Commands {

namespace {

namespace Teskar = Varnok::Communication::Teskar;

nlohmann::ordered_json ReadJson(const Teskar::TeskarProfileRead& read) {
    auto json = read.ToJson();
    // Entries that are not strings stay as they are; a null Statuses gives no iterations.
    for (auto& status : json["Statuses"]) {
        if (status.is_string()) status = Domain::JsonName(status.get<std::string>(), Domain::JsonNaming::CamelCase);
    }
    return json;
}

}  // namespace

DataExtractionIncomplete::DataExtractionIncomplete(DataExtractionGap gap)
    : Varnok::Exception(fmt::format("The endpoint gave no {}.", EnumName(gap).value_or("reply"))), Gap(gap) {}

RadioDataExtraction RadioDataExtraction::Read(const std::shared_ptr<Teskar::ITransceiverProtocol>& xcvr,
                                              uint32_t serialNumber, uint8_t days) {
    RfCommands commands(xcvr);
    const auto extended = commands.GetExtendedStatus(serialNumber);
    if (!extended) throw DataExtractionIncomplete(DataExtractionGap::ExtendedStatus);
    const auto configuration = commands.MobileConfiguration(serialNumber);
    if (!configuration) throw DataExtractionIncomplete(DataExtractionGap::MobileConfiguration);
    RadioDataExtraction extraction;
    extraction.Interval = configuration->Interval;
    auto blocks = commands.IntervalHistory(serialNumber, days, extraction.Interval);
    // IntervalHistory also answers an incomplete download with no blocks, so a partial history
    // ends here too.
    if (blocks.empty()) throw DataExtractionIncomplete(DataExtractionGap::IntervalHistory);

    const Teskar::Zel::Model::HistoryBlock* previous = nullptr;
    for (const auto& block : blocks) {
        // Each block is formatted with the one before it, null for the first, so the order of the
        // blocks matters.
        block->FormatReadings(extended->Status, extraction.Interval, previous);
        previous = block.get();
    }
    for (const auto& block : blocks) {
        for (auto& read : block->Reads()) {
            // Done only after every block is formatted, so FormatReadings runs before this change
            // to any block's dates. Reads without a date are still added.
            if (read.ReadingDate) read.ReadingDate = read.ReadingDate->ToLocalTime();
            extraction.History.push_back(ReadJson(read));
        }
    }
    return extraction;
}

}  // namespace Varnok::Ostrel::Commands
