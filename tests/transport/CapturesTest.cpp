// The transport's device captures (tests/transport/captures/<family>), each
// decoded by its family's codec and checked against its expected file.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "support/captures/Captures.hpp"
#include "support/golden/Golden.hpp"
#include "transport/frames/IRFrames.hpp"

namespace {

using namespace Varnok::Communication::Frames;
using namespace Varnok::Testing::Captures;

Json Describe(const ShortIRFrame& frame) {
    return {{"Type", Hex(std::span(&frame.Type, 1))}, {"Body", Hex(frame.Body)}, {"Consumed", frame.Consumed}};
}

Json Describe(const ExtendedIRFrame& frame) {
    return {{"Flags", Hex(std::span(&frame.Flags, 1))},
            {"Type", Hex(std::span(&frame.Type, 1))},
            {"Body", Hex(frame.Body)},
            {"Consumed", frame.Consumed}};
}

// Every frame the device bytes hold, noise between them counted, up to the
// first answer that is not a frame; a capture that is only a refusal is one.
template <class Codec>
Answer DecodeAll(std::uint8_t header, std::span<const std::uint8_t> device) {
    Json answers = Json::array();
    std::size_t at = 0;
    while (at < device.size()) {
        std::size_t start = at;
        while (start < device.size() && device[start] != header) ++start;
        if (start > at) answers.push_back({{"Noise", start - at}});
        if (start == device.size()) break;
        const auto decoded = Codec::Decode(header, device.subspan(start));
        if (const auto* more = std::get_if<NeedMore>(&decoded)) {
            answers.push_back({{"NeedMore", more->Count}});
            break;
        }
        if (const auto* bad = std::get_if<Bad>(&decoded)) {
            if (answers.empty()) return Refusal{bad->Reason};
            answers.push_back({{"Bad", bad->Reason}});
            break;
        }
        const auto& frame = std::get<typename Codec::Frame>(decoded);
        answers.push_back(Describe(frame));
        at = start + frame.Consumed;
    }
    return answers;
}

// In the input form of fuzz_ir_frames: byte 0 the path (low bit set: an
// extended reply), byte 1 the reply's start byte, then what the device sent.
Answer DecodeIRReplies(std::span<const std::uint8_t> capture) {
    if (capture.size() < 2 || (capture[0] & 7) >= 4) return Refusal{"not an infrared reply capture"};
    const bool extended = (capture[0] & 1) != 0;
    const auto device = capture.subspan(2);
    const Answer frames =
        extended ? DecodeAll<ExtendedIRCodec>(capture[1], device) : DecodeAll<ShortIRCodec>(capture[1], device);
    if (std::holds_alternative<Refusal>(frames)) return frames;
    return Json{{"Extended", extended}, {"StartByte", Hex(capture.subspan(1, 1))}, {"Answers", std::get<Json>(frames)}};
}

const std::vector<Family>& Families() {
    static const std::vector<Family> families{
        {"transport/captures/ir_replies", DecodeIRReplies, Corpus{"fuzz_ir_frames"}},
    };
    return families;
}

OSTREL_CAPTURE_SUITE(TransportCaptures, "transport", Families())

TEST(CaptureFiles, HexTextsTakeCommentsAndWhitespaceAndRefuseAnythingElse) {
    EXPECT_EQ(ParseHex("# a reply\n4b 02\t06 53  # start, length, type, sum\n\n4B0206\n"),
              (Bytes{0x4B, 0x02, 0x06, 0x53, 0x4B, 0x02, 0x06}));
    EXPECT_TRUE(ParseHex("# nothing\n").empty());
    const std::vector<std::pair<std::string, std::string>> refused{
        {"4b 0x02\n", "line 1: 'x' is no hex digit"},
        {"4b\n4 b\n", "line 2: a lone hex digit"},
        {"4b 02 0\n", "line 1: a lone hex digit"},
        {"4b-02\n", "line 1: '-' is no hex digit"},
    };
    for (const auto& [text, message] : refused) {
        try {
            ParseHex(text);
            ADD_FAILURE() << text << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), message) << text;
        }
    }
}

// A golden is compared laid out, so the layout must give back the answer's
// own characters and refuse a text it could not give back.
TEST(GoldenFiles, TheLayoutKeepsTheAnswersCharactersAndRefusesWhatItCouldNotGiveBack) {
    namespace Golden = Varnok::Testing::Golden;
    const std::vector<std::pair<std::string, std::string>> laidOut{
        {R"({"a":2.0,"b":[],"c":{},"d":null})", "{\n  \"a\": 2.0,\n  \"b\": [],\n  \"c\": {},\n  \"d\": null\n}"},
        {R"([{"x":"5/8\" or 1\\","y":[1,[2]]}])",
         "[\n  {\n    \"x\": \"5/8\\\" or 1\\\\\",\n    \"y\": [\n      1,\n      [\n        2\n      ]\n    ]\n  "
         "}\n]"},
        {R"({"text":"a, b: {c} [d]"})", "{\n  \"text\": \"a, b: {c} [d]\"\n}"},
        {R"("plain")", R"("plain")"},
    };
    for (const auto& [compact, expected] : laidOut) {
        SCOPED_TRACE(compact);
        const auto text = Golden::LaidOut(compact);
        ASSERT_TRUE(text.has_value());
        EXPECT_EQ(*text, expected);
        EXPECT_EQ(Golden::WithoutLayout(*text), compact);
    }
    for (const char* refused : {R"({"a": 1})", "{\"a\":1}\n", R"({"a":[1})", R"({"a":1]})", R"(["open)", "]"}) {
        EXPECT_FALSE(Golden::LaidOut(refused).has_value()) << refused;
    }
}

}  // namespace
