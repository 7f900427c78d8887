// De-framing a continuous stream: a capture fed in every split must give the
// same frames.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/io/MemoryStream.hpp"
#include "transport/PacketScanner.hpp"

namespace {

using Varnok::Communication::Scanning::FramingPacket;
using Varnok::Communication::Scanning::PacketScanner;
using Varnok::IO::MemoryStream;
using Varnok::IO::Stream;
using Bytes = std::vector<uint8_t>;

// Start bytes, a length byte N, N payload bytes and their 8-bit sum.
class SumFrame : public FramingPacket {
public:
    explicit SumFrame(std::span<const uint8_t> header) : raw_(header.begin(), header.end()) {}

    std::shared_ptr<Stream> RawData() const override { return std::make_shared<MemoryStream>(raw_, false); }

    bool ReadLength(Stream& stream) override {
        if (haveLength_) return true;
        const int32_t b = stream.ReadByte();
        if (b < 0) return false;
        Length = b;
        raw_.push_back(static_cast<uint8_t>(b));
        haveLength_ = true;
        return true;
    }
    bool CheckSize(Stream& stream) override { return stream.Length() - stream.Position() >= Length + 1; }
    bool LoadFrom(Stream& stream) override {
        Bytes rest(static_cast<std::size_t>(Length) + 1);
        stream.Read(rest);
        raw_.insert(raw_.end(), rest.begin(), rest.end());
        payload_.assign(rest.begin(), rest.end() - 1);
        unsigned sum = 0;
        for (uint8_t b : payload_) sum += b;
        IsValid = static_cast<uint8_t>(sum) == rest.back();
        Payload = std::make_shared<MemoryStream>(payload_, false);
        return true;
    }
    const Bytes& PayloadBytes() const { return payload_; }
    const Bytes& Raw() const { return raw_; }

private:
    Bytes raw_;
    Bytes payload_;
    bool haveLength_ = false;
};

struct Seen {
    Bytes raw;
    bool valid;
    bool operator==(const Seen&) const = default;
};

struct Harness {
    std::vector<Seen> seen;
    PacketScanner scanner{[this](const std::shared_ptr<FramingPacket>& packet) {
        const auto& frame = dynamic_cast<const SumFrame&>(*packet);
        seen.push_back({frame.Raw(), frame.IsValid});
    }};
    void Register(const Bytes& header) {
        scanner.AddFramingStrategy(header, [](std::span<const uint8_t> h) { return std::make_shared<SumFrame>(h); });
    }
};

const Bytes kLong{0xEC, 0x62, 0xEC, 0x62};
const Bytes kShort{0x4B};

// Noise, frames of both kinds, start sequences inside frames, a partial start
// sequence, an empty frame and one with a wrong sum.
const Bytes kCapture{
    0x00, 0x00,                                      // noise
    0x4B, 0x02, 0x11, 0x22, 0x33,                    // frame
    0xEC, 0x62, 0xEC,                                // partial start sequence
    0x4B, 0x04, 0xEC, 0x62, 0xEC, 0x62, 0x9C,        // the long start sequence as payload
    0xEC, 0x62, 0xEC, 0x62, 0x02, 0x4B, 0x4B, 0x96,  // the short one as payload
    0x01, 0x02, 0x03,                                // noise
    0x4B, 0x00, 0x00,                                // empty frame
    0x4B, 0x01, 0x05, 0x06,                          // wrong sum
};
const std::vector<Seen> kExpected{
    {{0x4B, 0x02, 0x11, 0x22, 0x33}, true},
    {{0x4B, 0x04, 0xEC, 0x62, 0xEC, 0x62, 0x9C}, true},
    {{0xEC, 0x62, 0xEC, 0x62, 0x02, 0x4B, 0x4B, 0x96}, true},
    {{0x4B, 0x00, 0x00}, true},
    {{0x4B, 0x01, 0x05, 0x06}, false},
};

TEST(PacketScannerTest, FindsTheSameFramesHoweverTheCaptureIsSplit) {
    const std::span<const uint8_t> capture(kCapture);
    const std::size_t n = capture.size();
    // Both registration orders: a longer sequence after a shorter one must
    // enlarge the window, a shorter one after a longer must keep it.
    for (const bool shortFirst : {true, false}) {
        SCOPED_TRACE(shortFirst ? "short start sequence first" : "long start sequence first");
        auto run = [&](const std::vector<std::size_t>& cuts) {
            Harness h;
            h.Register(shortFirst ? kShort : kLong);
            h.Register(shortFirst ? kLong : kShort);
            std::size_t from = 0;
            for (std::size_t cut : cuts) {
                h.scanner.Process(capture.subspan(from, cut - from));
                from = cut;
            }
            h.scanner.Process(capture.subspan(from));
            EXPECT_EQ(h.scanner.DataProcessed(), n);
            return h.seen;
        };
        ASSERT_EQ(run({}), kExpected);
        for (std::size_t i = 0; i <= n; ++i)
            for (std::size_t j = i; j <= n; ++j) ASSERT_EQ(run({i, j}), kExpected) << "cuts at " << i << ", " << j;
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 1; i < n; ++i) everyByte.push_back(i);
        ASSERT_EQ(run(everyByte), kExpected);
    }
}

TEST(PacketScannerTest, OffsetAndCountFeedOnlyTheirRange) {
    Harness h;
    h.Register(kShort);
    const Bytes block{0x4B, 0x09, 0x4B, 0x01, 0x07, 0x07, 0x4B};
    h.scanner.Process(block, 2, 4);
    EXPECT_EQ(h.seen, (std::vector<Seen>{{{0x4B, 0x01, 0x07, 0x07}, true}}));
    EXPECT_EQ(h.scanner.DataProcessed(), 4u);

    struct Case {
        int32_t offset;
        int32_t count;
        std::string param;
        bool outOfRange;
    };
    for (const auto& c : {Case{-1, 1, "offset", true}, Case{0, -1, "count", true}, Case{5, 3, "count", false},
                          Case{8, 0, "count", false}}) {
        SCOPED_TRACE(std::to_string(c.offset) + "/" + std::to_string(c.count));
        try {
            h.scanner.Process(block, c.offset, c.count);
            ADD_FAILURE() << "accepted";
        } catch (const Varnok::ArgumentOutOfRangeException& e) {
            EXPECT_TRUE(c.outOfRange);
            EXPECT_EQ(e.ParamName(), c.param);
        } catch (const Varnok::ArgumentException& e) {
            EXPECT_FALSE(c.outOfRange);
            EXPECT_EQ(e.ParamName(), c.param);
        }
    }
    EXPECT_EQ(h.scanner.DataProcessed(), 4u);
}

TEST(PacketScannerTest, WithoutStrategiesNothingIsStoredOrCounted) {
    Harness h;
    h.scanner.Process(Bytes{0x4B, 0x02, 0x11});
    EXPECT_EQ(h.scanner.DataProcessed(), 0u);
    h.Register(kShort);
    h.scanner.Process(Bytes{0x22, 0x33});
    EXPECT_TRUE(h.seen.empty()) << "bytes fed before registration must not form a frame";
    EXPECT_EQ(h.scanner.DataProcessed(), 2u);

    EXPECT_THROW(h.scanner.AddFramingStrategy({}, [](auto h) { return std::make_shared<SumFrame>(h); }),
                 Varnok::ArgumentException);
    EXPECT_THROW(h.scanner.AddFramingStrategy({0x01}, nullptr), Varnok::ArgumentNullException);
}

TEST(PacketScannerTest, RegisteringDropsTheFrameBeingAssembled) {
    Harness h;
    h.Register(kShort);
    h.scanner.Process(Bytes{0x4B, 0x02, 0x11});
    h.Register(kLong);
    h.scanner.Process(Bytes{0x22, 0x33, 0x4B, 0x00, 0x00});
    EXPECT_EQ(h.seen, (std::vector<Seen>{{{0x4B, 0x00, 0x00}, true}}));
}

TEST(PacketScannerTest, LongNoiseIsDroppedWithoutLosingFrames) {
    Harness h;
    h.Register(kLong);
    h.Register(kShort);
    for (int i = 0; i < 5; ++i) h.scanner.Process(Bytes(1000, 0x00));
    h.scanner.Process(Bytes{0x4B, 0x01, 0x08, 0x08});
    ASSERT_EQ(h.seen.size(), 1u);

    // A frame still being assembled when the buffer passes the threshold.
    Bytes block(4000, 0x00);
    Bytes payload(128, 0x01);
    block.push_back(0x4B);
    block.push_back(0x80);
    block.insert(block.end(), payload.begin(), payload.begin() + 100);
    h.scanner.Process(block);
    Bytes rest(payload.begin() + 100, payload.end());
    rest.push_back(0x80);
    h.scanner.Process(rest);
    ASSERT_EQ(h.seen.size(), 2u);
    EXPECT_TRUE(h.seen[1].valid);
    EXPECT_EQ(h.seen[1].raw.size(), 131u);
    EXPECT_EQ(h.scanner.DataProcessed(), 5004u + block.size() + rest.size());
}

// A frame whose loading fails: the error reaches the feeder and the scanner
// goes back to searching, so later frames are still found.
class FailingFrame : public SumFrame {
public:
    using SumFrame::SumFrame;
    bool LoadFrom(Stream&) override { throw Varnok::FormatException("bad frame"); }
};

TEST(PacketScannerTest, AFrameThatFailsIsDroppedAndScanningGoesOn) {
    Harness h;
    h.scanner.AddFramingStrategy(
        {0x99}, [](std::span<const uint8_t> header) { return std::make_shared<FailingFrame>(header); });
    h.Register(kShort);
    EXPECT_THROW(h.scanner.Process(Bytes{0x99, 0x01, 0x02, 0x02}), Varnok::FormatException);
    h.scanner.Process(Bytes{0x4B, 0x01, 0x03, 0x03});
    EXPECT_EQ(h.seen, (std::vector<Seen>{{{0x4B, 0x01, 0x03, 0x03}, true}}));
}

}  // namespace
