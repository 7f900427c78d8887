// The block log's hexadecimal texts: the bytes a range hides, the separator,
// and a written block whose ranges do not fit it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "transport/BlockLog.hpp"

namespace {

using namespace Varnok;
using Varnok::Communication::RedactedRange;
namespace BlockLog = Varnok::Communication::BlockLog;
using Bytes = std::vector<uint8_t>;

TEST(BlockLogTest, MaskedHexHidesWhatTheRangesCover) {
    struct Case {
        Bytes bytes;
        std::vector<RedactedRange> redacted;
        char separator;
        std::string text;
    };
    // A range is a first index and a count: {1, 2} hides bytes 1 and 2. One that runs past the end
    // is cut there, so {2, 5} on three bytes hides only the last, and one that starts past the
    // end, {4, 1} on two bytes, hides nothing.
    const std::vector<Case> cases{
        {{}, {}, ' ', ""},
        {{0x0A, 0xF1, 0x00}, {}, ' ', "0A F1 00"},
        {{0x0A, 0xF1, 0x00}, {}, '-', "0A-F1-00"},
        {{0x0A, 0xF1, 0x00, 0x7E}, {{1, 2}}, ' ', "0A ** ** 7E"},
        {{0x0A, 0xF1, 0x00, 0x7E}, {{0, 1}, {3, 1}}, '-', "**-F1-00-**"},
        {{0x0A, 0xF1, 0x00}, {{2, 5}}, ' ', "0A F1 **"},
        {{0x0A, 0xF1}, {{4, 1}}, ' ', "0A F1"},
    };
    for (const auto& c : cases) EXPECT_EQ(BlockLog::MaskedHex(c.bytes, c.redacted, c.separator), c.text) << c.text;
}

TEST(BlockLogTest, WrittenRefusesARangeBeyondTheBlock) {
    const Bytes bytes{0x01, 0x02, 0x03};
    EXPECT_EQ(BlockLog::Written(bytes, std::vector<RedactedRange>{{1, 2}}), "Writing 01 ** **");
    // Unlike MaskedHex, Written does not cut a range to fit. In a block of three, {2, 2} would end
    // at 4, and {4, 0} is refused for its start although it covers no byte.
    for (const RedactedRange range : {RedactedRange{2, 2}, RedactedRange{4, 0}})
        EXPECT_THROW(BlockLog::Written(bytes, std::vector<RedactedRange>{range}), ArgumentOutOfRangeException);
}

}  // namespace
