// The committed fuzz corpora hold device captures: each one's decode is
// checked here against its golden text, so a change of decode shows as a
// changed answer rather than only as a crash the fuzzer might find.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/ByteArrayExtensions.hpp"
#include "core/EnumNames.hpp"
#include "core/Exceptions.hpp"
#include "core/io/MemoryStream.hpp"
#include "core/services/FixedTimeProvider.hpp"
#include "endpoint/common/Status.hpp"
#include "endpoint/zel/history/HistoryBlock.hpp"
#include "endpoint/zel/history/HistoryBlockParsers.hpp"
#include "endpoint/zel/ir/HistoricalDataCommand.hpp"
#include "endpoint/zel/status/GasExtendedStatus.hpp"
#include "endpoint/zel/status/KPXExtendedStatus.hpp"
#include "endpoint/zel/status/MagMeterExtendedStatus.hpp"
#include "endpoint/zel/status/QXNExtendedStatus.hpp"
#include "endpoint/zel/status/XLCDExtendedStatus.hpp"
#include "support/core/Utc.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Communication::Teskar;
using namespace Varnok::Communication::Teskar::Zel::Model;
using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::ordered_json;

std::filesystem::path Corpus(const char* target) {
    return std::filesystem::path(OSTREL_SOURCE_DIR) / "fuzz" / "corpus" / target;
}

// A missing directory makes directory_iterator throw, which fails the test. The iterator gives its
// entries in no fixed order, so the map, sorted by file name, is what makes the captures run in
// the same order on each machine.
std::map<std::string, Bytes> ReadCorpus(const char* target) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : std::filesystem::directory_iterator(Corpus(target))) {
        // Binary mode together with istreambuf_iterator takes the raw bytes: no line-end
        // translation, and no skipping of bytes that happen to be whitespace. A char of -1 becomes
        // the byte 0xFF in the vector. A file that cannot be opened is entered as an empty
        // capture.
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = Bytes(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// A value that has no enumerator name still gets text: the golden of plain_type9 shows its
// EndpointType as "9".
template <class E>
std::string Name(E value) {
    return ToString(value);
}

// The names keep the order of GetIndicators, so the goldens pin that order too: short_kpx_flags
// begins with BadEncoder where short_magmeter begins with EncoderError. Starting from
// Json::array() makes an empty list print as [] and not as null.
Json Indicators(const std::vector<StatusIndicator>& indicators) {
    Json names = Json::array();
    for (auto indicator : indicators) names.push_back(Name(indicator));
    return names;
}

// The key stays in the text with null when the value is absent, which keeps "not given" apart from
// zero, as in "Dials":null of extended_kpx.
template <class T>
Json OrNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

// What a status capture decodes to: its layout, the fields that layout owns
// beyond the flags (which show as indicators), and its bytes after Format.
std::string DescribeStatus(const Bytes& bytes) {
    std::shared_ptr<Status> status;
    try {
        // Only Parse stands inside the try, and only the library's own Exception becomes a refusal
        // text, such as "refused: rawData" for bad_length_nine. Another exception type, or one
        // thrown while the fields are read below, escapes and fails the test.
        status = Status::Parse(bytes);
    } catch (const Exception& e) {
        return std::string("refused: ") + e.what();
    }
    // The JSON type is ordered_json, so the keys print in the order they are assigned here. Moving
    // an assignment changes the text and with it the goldens of that layout.
    Json json;
    json["EndpointType"] = Name(status->EndpointType);
    json["Indicators"] = Indicators(status->GetIndicators());
    json["EstimatedDials"] = status->EstimatedDials();
    json["EstimatedRollover"] = status->EstimatedRollover();
    // The branch is chosen by the class Parse returned, not by EndpointType. A short status such
    // as short_qxn_all also names QXN as its endpoint type, yet matches none of these classes and
    // shows just the common fields and Formatted.
    if (auto* s = dynamic_cast<QXNExtendedStatus*>(status.get())) {
        json["MeterSizeAndType"] = Name(s->MeterSizeAndType);
        json["UnitOfMeasure"] = Name(s->UnitOfMeasure);
    } else if (auto* s = dynamic_cast<KPXExtendedStatus*>(status.get())) {
        json["MeterSizeAndType"] = Name(s->MeterSizeAndType);
        json["UnitOfMeasure"] = Name(s->UnitOfMeasure);
        json["Resolution"] = OrNull(s->Resolution);
        json["Dials"] = OrNull(s->Dials);
        json["EncoderProtocol"] = Name(s->EncoderProtocol);
    } else if (auto* s = dynamic_cast<XLCDExtendedStatus*>(status.get())) {
        json["MeterSizeAndType"] = Name(s->MeterSizeAndType);
        json["UnitOfMeasure"] = Name(s->UnitOfMeasure);
        json["Dials"] = OrNull(s->Dials);
        json["EncoderProtocol"] = Name(s->EncoderProtocol);
        // In extended_xlcd_kavlo the total 66051 is 0x010203, the bytes 01-02-03 of Formatted with
        // the high byte first. FlowRate is signed and shows there as -2.
        json["ReverseFlowTotal"] = s->ReverseFlowTotal;
        json["FlowRate"] = s->FlowRate;
    } else if (auto* s = dynamic_cast<GasExtendedStatus*>(status.get())) {
        json["MeterDirection"] = Name(s->MeterDirection);
        json["DriveCircleIndex"] = s->DriveCircleIndex;
        json["PressureFactorIndex"] = s->PressureFactorIndex;
        // Numerator and denominator are joined as text and not divided, so extended_gas shows
        // "3/1" and a change in either number is seen.
        json["Counter"] = std::to_string(s->CounterNumerator) + "/" + std::to_string(s->CounterDenominator);
        // The extended layout has a roll-over of its own: 0F-42-40 in Formatted is 1000000, and
        // EstimatedRollover agrees with it. The short gas status has no such field and estimates
        // 10000000.
        json["Rollover"] = s->Rollover;
    } else if (auto* s = dynamic_cast<MagMeterExtendedStatus*>(status.get())) {
        json["MeterSize"] = Name(s->MeterSize);
        json["UnitOfMeasure"] = Name(s->UnitOfMeasure);
        json["ProductCode"] = Name(s->ProductCode);
        json["Dials"] = s->Dials;
        json["MeasuringMode"] = Name(s->MeasuringMode);
        json["Resolution"] = OrNull(s->Resolution);
        // For extended_magmeter 10000 is 0x2710, which stands in Formatted as 10-27-00-00, low
        // byte first, unlike the total of the XLCD layout.
        json["SecondaryFlowTotal"] = s->SecondaryFlowTotal;
        // The alarms have no names in the text, so only their position tells them apart. Keep this
        // order: swapping two entries changes the meaning of the goldens even where both flags are
        // equal and the text stays the same.
        json["Alarms"] = Json::array({s->DetectorAlarm, s->EmptyPipe, s->KPXRangeAlarm, s->FullScaleFlow,
                                      s->RolloverStatusAlarm, s->RolloverErrorAlarm, s->FlowSimulationStatus});
    }
    // These bytes come from the decoded object and not from the input. Their number follows the
    // form of the status: one for vor_one_byte, two or three for the short forms, ten for the
    // extended ones.
    json["Formatted"] = ByteArrayExtensions::ToHexString(status->ToArray(), '-');
    return json.dump();
}

// The keys are the corpus file names, exactly as ReadCorpus gives them. The raw string pieces join
// into one line that must equal dump() without indentation, so there is no space after a colon or
// comma, and a number of floating type keeps its fraction, as in 1000.0. The map is built on the
// first call and the reference stays valid afterwards.
const std::map<std::string, std::string>& StatusGolden() {
    static const std::map<std::string, std::string> golden = {
        {"bad_length_nine", "refused: rawData"},
        {"extended_gas", R"({"EndpointType":"GasIntegral","Indicators":["MagneticTamper"],"EstimatedDials":7,)"
                         R"("EstimatedRollover":1000000,"MeterDirection":"Clockwise","DriveCircleIndex":5,)"
                         R"("PressureFactorIndex":23,"Counter":"3/1","Rollover":1000000,)"
                         R"("Formatted":"04-02-0B-F7-31-0F-42-40-00-00"})"},
        {"extended_international_type0",
         R"({"EndpointType":"QXN","Indicators":[],"EstimatedDials":7,"EstimatedRollover":10000000,)"
         R"("MeterSizeAndType":"NotSet","UnitOfMeasure":"CubicMeters",)"
         R"("Formatted":"00-20-00-00-00-00-00-00-00-00"})"},
        {"extended_kpx",
         R"({"EndpointType":"KPX","Indicators":["Leak","Programmed"],"EstimatedDials":6,)"
         R"("EstimatedRollover":1000000,"MeterSizeAndType":"Model26","UnitOfMeasure":"ImperialGallons",)"
         R"("Resolution":10,"Dials":null,"EncoderProtocol":"NotSet","Formatted":"21-01-1A-0B-00-00-00-00-00-00"})"},
        {"extended_magmeter",
         R"({"EndpointType":"MagMeter","Indicators":[],"EstimatedDials":5,"EstimatedRollover":100000,)"
         R"("MeterSize":"ThrityTwoMillimeters","UnitOfMeasure":"USG","ProductCode":"Product3","Dials":5,)"
         R"("MeasuringMode":"Bidirectional","Resolution":1000.0,"SecondaryFlowTotal":10000,"Alarms":[true,false,)"
         R"(true,false,true,false,true],"Formatted":"00-06-07-34-2A-10-27-00-00-55"})"},
        {"extended_qxn",
         R"({"EndpointType":"QXN","Indicators":["Leak"],"EstimatedDials":7,"EstimatedRollover":10000000,)"
         R"("MeterSizeAndType":"Model21","UnitOfMeasure":"Gallon","Formatted":"20-00-15-02-00-00-00-00-00-00"})"},
        {"extended_xlcd_kavlo",
         R"({"EndpointType":"XLCD","Indicators":["EncoderLowTemperature","ExceedingMaxFlow","ReverseFlow",)"
         R"("Leak","EncoderError","EncoderEndOfLife","EncoderProgramAlarm","Tamper","NoUsage"],)"
         R"("EstimatedDials":8,"EstimatedRollover":100000000,"MeterSizeAndType":"Kavlo3_4Inch",)"
         R"("UnitOfMeasure":"Liters","Dials":8,"EncoderProtocol":"ElsterAMCO","ReverseFlowTotal":66051,)"
         R"("FlowRate":-2,"Formatted":"3C-83-1C-84-1D-01-02-03-FE-7E"})"},
        {"plain_type9", R"({"EndpointType":"9","Indicators":[],"EstimatedDials":7,"EstimatedRollover":10000000,)"
                        R"("Formatted":"00-09"})"},
        {"short_gas_tamper", R"({"EndpointType":"GasIntegral","Indicators":["MagneticTamper"],"EstimatedDials":7,)"
                             R"("EstimatedRollover":10000000,"Formatted":"04-02"})"},
        {"short_kpx_flags", R"({"EndpointType":"KPX","Indicators":["BadEncoder","EncoderError","Leak","ReverseFlow"],)"
                            R"("EstimatedDials":7,"EstimatedRollover":10000000,"Formatted":"2A-81"})"},
        {"short_magmeter",
         R"({"EndpointType":"MagMeter","Indicators":["EncoderError","ReverseFlow","Leak","BadEncoder"],)"
         R"("EstimatedDials":7,"EstimatedRollover":10000000,"Formatted":"2A-86"})"},
        {"short_qxn_all",
         R"({"EndpointType":"QXN","Indicators":["Leak","IndexChanged","LowBattery","MobileModeOn","Programmed",)"
         R"("Tamper","NoUsage"],"EstimatedDials":7,"EstimatedRollover":10000000,"Formatted":"FF-80"})"},
        {"short_xlcd_echo", R"({"EndpointType":"XLCD","Indicators":["Leak","NoUsage"],"EstimatedDials":7,)"
                            R"("EstimatedRollover":100000000,"Formatted":"30-03-28"})"},
        {"short_xlcd_register",
         R"({"EndpointType":"XLCD","Indicators":["EncoderError","EncoderEndOfLife","EncoderProgramAlarm"],)"
         R"("EstimatedDials":7,"EstimatedRollover":100000000,"Formatted":"00-83-44"})"},
        {"vor_gas_seven", R"({"EndpointType":"Unknown","Indicators":[],"EstimatedDials":7,"EstimatedRollover":0,)"
                          R"("Formatted":"03-00-00-00-00-00-00"})"},
        {"vor_one_byte", R"({"EndpointType":"Gas","Indicators":["LowBattery"],"EstimatedDials":7,)"
                         R"("EstimatedRollover":1000000,"Formatted":"42"})"},
    };
    return golden;
}

// Every corpus file has its golden decode, and every golden decode its file.
template <class Decode>
void ExpectGolden(const char* target, const std::map<std::string, std::string>& golden, Decode decode) {
    const auto files = ReadCorpus(target);
    // Without this an empty directory would pass the loop below with nothing compared.
    ASSERT_FALSE(files.empty());
    for (const auto& [name, bytes] : files) {
        // Adds the file name to each failure reported while that file is decoded, since the
        // comparison itself shows just two texts.
        SCOPED_TRACE(name);
        const auto expected = golden.find(name);
        // This has to be an ASSERT, as the next statement dereferences the iterator. It also
        // leaves the function, so the files after an unknown one are not compared in that run.
        ASSERT_NE(expected, golden.end()) << "a corpus file without its golden decode";
        EXPECT_EQ(decode(bytes), expected->second);
    }
    // Reached only when each file was found in the map. File names are unique, so equal counts
    // then mean equal sets, and a larger golden count means that a corpus file is gone.
    EXPECT_EQ(files.size(), golden.size()) << "a golden decode without its corpus file";
}

TEST(CaptureGolden, EveryStatusCaptureDecodesToItsGoldenText) {
    ExpectGolden("fuzz_status_parse", StatusGolden(), DescribeStatus);
}

std::string Describe(const TeskarProfileRead& read) {
    // An invalid read keeps its place as "-", so the reads after it can still be counted: in
    // interval_two_blocks the fourth slot, 00:45, is "-" and the fifth is 01:00.
    if (!read.Valid) return "-";
    std::string text = read.FullReading ? std::to_string(*read.FullReading) : "?";
    // to_string writes a minus but no plus, so the plus is added here: 8 gives " +8", 0 gives "
    // +0" and -5 gives " -5". The sign keeps a consumption apart from the reading before it.
    if (read.Consumption) text += (*read.Consumption >= 0 ? " +" : " ") + std::to_string(*read.Consumption);
    // The first 16 characters reach to the minute, as in 2024-03-10T00:15. Seconds and what
    // follows them are not compared.
    if (read.ReadingDate) text += " " + read.ReadingDate->ToIsoString().substr(0, 16);
    for (auto status : read.Statuses) text += " " + Name(status);
    return text;
}

// As the fuzz target reads a capture: byte 0 the layout (interval, second-
// generation interval, daily, persisted daily), bytes 1..10 the extended
// status (byte 3 doubling as the profile interval), then consecutive blocks,
// each completed against the one before. One line per block, reads joined by "|".
std::string DecodeHistory(const Bytes& capture) {
    // The mask leaves 0 to 3, so the default case below stands for 3 alone. at() throws
    // std::out_of_range on an empty capture, which is not turned into a refusal text.
    const std::uint8_t mode = capture.at(0) & 0x3;
    // The capture must hold at least 11 bytes: the layout byte and ten status bytes. What follows
    // them, possibly nothing, is the block data.
    const Bytes statusBytes(capture.begin() + 1, capture.begin() + 11);
    // Index 4 of the capture is index 3 of statusBytes, because the layout byte comes first.
    const std::int32_t interval = capture[4];
    auto stream = std::make_shared<IO::MemoryStream>(Bytes(capture.begin() + 11, capture.end()), false);
    // The daily layout dates its reads from the clock, so a running clock would change the golden
    // each day. With 2024-03-10 05:00 the last 06:00 is that of 2024-03-09, the date of the first
    // read in daily_capture.
    auto clock = std::make_shared<Services::FixedTimeProvider>(Testing::Utc(2024, 3, 10, 5));
    // Outside the try below: a capture whose status bytes are refused fails the test instead of
    // giving a refusal text.
    const auto status = Status::Parse(statusBytes);

    std::string text;
    std::optional<HistoryBlock> previous;
    // Each turn makes a new parser on the same stream, so it goes on where the block before ended.
    // Leftover bytes too few for a block start one more turn, which ends in a refusal.
    for (std::uint32_t number = 0; stream->Position() < stream->Length(); ++number) {
        try {
            std::unique_ptr<IHistoryBlockParser> parser;
            switch (mode) {
                case 0: parser = std::make_unique<IntervalHistoryBlockParser>(stream); break;
                case 1:
                    // The second generation shares the block layout but brings its own reading of
                    // the status bits: the first read shows Leak in interval_second_generation and
                    // Programmed in interval_two_blocks.
                    parser = std::make_unique<IntervalHistoryBlockParser>(
                        stream, &Communication::Teskar::Zel::IR::HistoricalDataGen2Command::FormatProfileStatus);
                    break;
                case 2: parser = std::make_unique<DailyHistoryBlockParser>(stream, clock); break;
                default: parser = std::make_unique<PersistedDailyHistoryBlockParser>(stream); break;
            }
            HistoryBlock block(*parser, number);
            // Only the interval layouts are completed, which is why daily reads show no
            // consumption. In interval_two_blocks the second block opens with a gap, so its read
            // 2097280 is measured against 2097274, the last of the block before, giving +6.
            if (mode < 2) block.FormatReadings(status, interval, previous ? &*previous : nullptr);
            std::string line;
            for (const auto& read : block.Reads()) line += (line.empty() ? "" : "|") + Describe(read);
            text += line + "\n";
            // Moved only after the text of the block is written, as block must not be used
            // afterwards.
            previous = std::move(block);
        } catch (const Exception& e) {
            // The blocks decoded before the refusal stay in the answer. The refused block adds
            // nothing of its own but this line, because text grows only once a block is complete.
            return text + "refused: " + e.what() + "\n";
        }
    }
    return text;
}

// Each newline closes one block. An interval block has 24 reads, here 15 minutes apart, so the
// first covers 00:00 to 05:45 and the next starts at 06:00. A daily block has 23 reads, newest
// first and a day apart.
const std::map<std::string, std::string>& HistoryGolden() {
    static const std::map<std::string, std::string> golden = {
        {"daily_capture",
         "74565 2024-03-09T06:00|74559 2024-03-08T06:00 Programmed|-|74496 2024-03-06T06:00 Programmed|"
         "74480 2024-03-05T06:00 ReverseFlow|74464 2024-03-04T06:00|74448 2024-03-03T06:00|"
         "74432 2024-03-02T06:00|74416 2024-03-01T06:00|74400 2024-02-29T06:00|74384 2024-02-28T06:00|"
         "74368 2024-02-27T06:00|74352 2024-02-26T06:00|74336 2024-02-25T06:00|74320 2024-02-24T06:00|"
         "74304 2024-02-23T06:00|74288 2024-02-22T06:00|74272 2024-02-21T06:00|74256 2024-02-20T06:00|"
         "74240 2024-02-19T06:00|74224 2024-02-18T06:00|74208 2024-02-17T06:00|"
         "74192 2024-02-16T06:00 Tamper\n"},
        {"interval_all_ones", "-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-\n"},
        {"interval_second_generation",
         "2097136 2024-03-10T00:00 Leak|2097144 +8 2024-03-10T00:15|"
         "2097156 +12 2024-03-10T00:30 ReverseFlow|-|2097168 +12 2024-03-10T01:00|"
         "2097184 +16 2024-03-10T01:15 Tamper|2097189 +5 2024-03-10T01:30|2097194 +5 2024-03-10T01:45|"
         "2097199 +5 2024-03-10T02:00|2097204 +5 2024-03-10T02:15|2097209 +5 2024-03-10T02:30|"
         "2097214 +5 2024-03-10T02:45|2097219 +5 2024-03-10T03:00|2097224 +5 2024-03-10T03:15|"
         "2097229 +5 2024-03-10T03:30|2097234 +5 2024-03-10T03:45|2097239 +5 2024-03-10T04:00|"
         "2097244 +5 2024-03-10T04:15|2097249 +5 2024-03-10T04:30|2097254 +5 2024-03-10T04:45|"
         "2097259 +5 2024-03-10T05:00|2097264 +5 2024-03-10T05:15|2097269 +5 2024-03-10T05:30|"
         "2097274 +5 2024-03-10T05:45\n"},
        {"interval_short", "refused: The stream holds 76 bytes where a history block needs 77\n"},
        {"interval_two_blocks",
         "2097136 2024-03-10T00:00 Programmed|2097144 +8 2024-03-10T00:15|"
         "2097156 +12 2024-03-10T00:30 ReverseFlow|-|2097168 +12 2024-03-10T01:00|"
         "2097184 +16 2024-03-10T01:15 Tamper|2097189 +5 2024-03-10T01:30|2097194 +5 2024-03-10T01:45|"
         "2097199 +5 2024-03-10T02:00|2097204 +5 2024-03-10T02:15|2097209 +5 2024-03-10T02:30|"
         "2097214 +5 2024-03-10T02:45|2097219 +5 2024-03-10T03:00|2097224 +5 2024-03-10T03:15|"
         "2097229 +5 2024-03-10T03:30|2097234 +5 2024-03-10T03:45|2097239 +5 2024-03-10T04:00|"
         "2097244 +5 2024-03-10T04:15|2097249 +5 2024-03-10T04:30|2097254 +5 2024-03-10T04:45|"
         "2097259 +5 2024-03-10T05:00|2097264 +5 2024-03-10T05:15|2097269 +5 2024-03-10T05:30|"
         "2097274 +5 2024-03-10T05:45\n"
         "-|2097280 +6 2024-03-10T06:15|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-\n"},
        {"persisted_daily",
         "74565 2024-03-10T06:00|74559 2024-03-09T06:00 Programmed|-|74496 2024-03-07T06:00 Programmed|"
         "74480 2024-03-06T06:00 ReverseFlow|74464 2024-03-05T06:00|74448 2024-03-04T06:00|"
         "74432 2024-03-03T06:00|74416 2024-03-02T06:00|74400 2024-03-01T06:00|74384 2024-02-29T06:00|"
         "74368 2024-02-28T06:00|74352 2024-02-27T06:00|74336 2024-02-26T06:00|74320 2024-02-25T06:00|"
         "74304 2024-02-24T06:00|74288 2024-02-23T06:00|74272 2024-02-22T06:00|74256 2024-02-21T06:00|"
         "74240 2024-02-20T06:00|74224 2024-02-19T06:00|74208 2024-02-18T06:00|"
         "74192 2024-02-17T06:00 Tamper\n"},
    };
    return golden;
}

TEST(CaptureGolden, EveryHistoryCaptureDecodesToItsGoldenReads) {
    ExpectGolden("fuzz_history_block", HistoryGolden(), DecodeHistory);
}

}  // namespace
