// De-framing a continuous stream: a capture fed in every split must give the
// same frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/io/MemoryStream.hpp"
#include "support/core/ManualClock.hpp"
#include "transport/PacketScanner.hpp"

namespace {

using Varnok::Communication::Scanning::FramingPacket;
using Varnok::Communication::Scanning::PacketScanner;
using Varnok::IO::MemoryStream;
using Varnok::IO::Stream;
using Bytes = std::vector<uint8_t>;

struct FrameKind {
    int lengthBytes = 1;
    // Whether a wrong sum marks the frame as noise to be searched again.
    bool corruptWhenInvalid = false;
    // The longest scanner buffer the frame was shown, when given.
    int64_t* longestBuffer = nullptr;
};

// Start bytes, a length field N (one byte, or two low byte first), N payload
// bytes and their 8-bit sum.
class SumFrame : public FramingPacket {
public:
    explicit SumFrame(std::span<const uint8_t> header, FrameKind kind = {})
        : raw_(header.begin(), header.end()), kind_(kind) {}

    std::shared_ptr<Stream> RawData() const override { return std::make_shared<MemoryStream>(raw_, false); }
    bool IsCorrupt() const override { return kind_.corruptWhenInvalid && !IsValid; }
    // A kind that never takes a wrong sum for noise has no check that could hold by chance.
    Varnok::Communication::Scanning::FrameCheck Check() const override {
        return kind_.corruptWhenInvalid ? Varnok::Communication::Scanning::FrameCheck::Sum8
                                        : Varnok::Communication::Scanning::FrameCheck::None;
    }
    bool Cut() override {
        if (kind_.corruptWhenInvalid) IsValid = false;
        return kind_.corruptWhenInvalid;
    }

    bool ReadLength(Stream& stream) override {
        Observe(stream);
        while (lengthRead_ < kind_.lengthBytes) {
            const int32_t b = stream.ReadByte();
            if (b < 0) return false;
            Length |= b << (8 * lengthRead_++);
            raw_.push_back(static_cast<uint8_t>(b));
        }
        return true;
    }
    bool CheckSize(Stream& stream) override {
        Observe(stream);
        return stream.Length() - stream.Position() >= Length + 1;
    }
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
    void Observe(const Stream& stream) {
        if (kind_.longestBuffer) *kind_.longestBuffer = std::max(*kind_.longestBuffer, stream.Length());
    }

    Bytes raw_;
    Bytes payload_;
    FrameKind kind_;
    int lengthRead_ = 0;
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
    void Register(const Bytes& header, FrameKind kind = {}) {
        scanner.AddFramingStrategy(header,
                                   [kind](std::span<const uint8_t> h) { return std::make_shared<SumFrame>(h, kind); });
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

// Runs a capture through fresh scanners in every split into up to three
// blocks, and byte by byte; each run must see `expected`.
template <class Setup>
void ExpectInEverySplit(const Bytes& capture, const std::vector<Seen>& expected, Setup setup) {
    const std::span<const uint8_t> bytes(capture);
    const std::size_t n = bytes.size();
    auto run = [&](const std::vector<std::size_t>& cuts) {
        Harness h;
        setup(h);
        std::size_t from = 0;
        for (std::size_t cut : cuts) {
            h.scanner.Process(bytes.subspan(from, cut - from));
            from = cut;
        }
        h.scanner.Process(bytes.subspan(from));
        return h.seen;
    };
    for (std::size_t i = 0; i <= n; ++i)
        for (std::size_t j = i; j <= n; ++j) ASSERT_EQ(run({i, j}), expected) << "cuts at " << i << ", " << j;
    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < n; ++i) everyByte.push_back(i);
    ASSERT_EQ(run(everyByte), expected);
}

TEST(PacketScannerTest, AStrayStartByteDoesNotSwallowTheFramesItsLengthRunsInto) {
    // 4B 0A is noise that looks like a frame of ten bytes: its "payload" is two
    // good frames and noise, and its sum is wrong.
    const Bytes capture{0x00, 0x4B, 0x0A, 0x4B, 0x01, 0x07, 0x07, 0x4B, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44};
    const Seen stray{{0x4B, 0x0A, 0x4B, 0x01, 0x07, 0x07, 0x4B, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44}, false};
    const Seen first{{0x4B, 0x01, 0x07, 0x07}, true};
    const Seen second{{0x4B, 0x00, 0x00}, true};
    SCOPED_TRACE("a kind whose wrong sum means noise");
    ExpectInEverySplit(capture, {stray, first, second},
                       [](Harness& h) { h.Register(kShort, {.corruptWhenInvalid = true}); });

    // A stray long start sequence: the search resumes inside it, so its
    // window does not match again, and the short frames in it are found.
    const Bytes stray4{0xEC, 0x62, 0xEC, 0x62, 0x07, 0x4B, 0x01, 0x07, 0x07, 0x4B, 0x00, 0x00, 0x55};
    ExpectInEverySplit(stray4, {{stray4, false}, first, second}, [](Harness& h) {
        h.Register(kLong, {.corruptWhenInvalid = true});
        h.Register(kShort, {.corruptWhenInvalid = true});
    });
}

TEST(PacketScannerTest, AWholeValidFrameInsideAnotherCutsItOnlyWhenItRunsToItsEndOrPast) {
    const Seen inner{{0x4B, 0x01, 0x07, 0x07}, true};
    // Noise of the long kind whose sum holds, ending on the inner frame's last byte.
    const Bytes endingOnIt{0xEC, 0x62, 0xEC, 0x62, 0x04, 0xB4, 0x4B, 0x01, 0x07, 0x07};
    // A frame of the long kind with the inner one as part of its payload.
    const Bytes holdingIt{0xEC, 0x62, 0xEC, 0x62, 0x05, 0x4B, 0x01, 0x07, 0x07, 0x00, 0x5A};
    const auto both = [](FrameKind outer) {
        return [outer](Harness& h) {
            h.Register(kLong, outer);
            h.Register(kShort, {.corruptWhenInvalid = true});
        };
    };
    {
        SCOPED_TRACE("ending on the inner frame's last byte");
        ExpectInEverySplit(endingOnIt, {{endingOnIt, false}, inner}, both({.corruptWhenInvalid = true}));
    }
    {
        SCOPED_TRACE("ending after it: the inner frame is content");
        ExpectInEverySplit(holdingIt, {{holdingIt, true}}, both({.corruptWhenInvalid = true}));
    }
    {
        SCOPED_TRACE("a kind whose start is never noise stands");
        ExpectInEverySplit(endingOnIt, {{endingOnIt, true}}, both({}));
    }

    // Ending inside the inner frame, which is whole by then.
    const Bytes endingInsideIt{0xEC, 0x62, 0xEC, 0x62, 0x03, 0xBB, 0x4B, 0x01, 0x07, 0x07};
    Harness h;
    both({.corruptWhenInvalid = true})(h);
    h.scanner.Process(endingInsideIt);
    EXPECT_EQ(h.seen, (std::vector<Seen>{{Bytes(endingInsideIt.begin(), endingInsideIt.end() - 1), false}, inner}));
}

TEST(PacketScannerTest, KindsWhoseValidityMeansNothingOfNoiseAreNotSearchedAgain) {
    // Keep-alives carry data without a sum and are never valid: the frame is
    // dispatched and its bytes are not looked into.
    const Bytes capture{0x4B, 0x04, 0x4B, 0x01, 0x07, 0x07, 0x4B, 0x4B, 0x00, 0x00};
    ExpectInEverySplit(capture, {{{0x4B, 0x04, 0x4B, 0x01, 0x07, 0x07, 0x4B}, false}, {{0x4B, 0x00, 0x00}, true}},
                       [](Harness& h) { h.Register(kShort); });
}

TEST(PacketScannerTest, AFrameThatNeverCompletesIsGivenUpAndItsBytesSearchedAgain) {
    // A two-byte length of 0xFFFF that no frame kind reaches, then a good frame.
    Harness h;
    int64_t longest = 0;
    h.Register(kShort, {.lengthBytes = 2, .longestBuffer = &longest});
    h.scanner.Process(Bytes{0x4B, 0xFF, 0xFF, 0x4B, 0x01, 0x00, 0x07, 0x07});
    EXPECT_TRUE(h.seen.empty()) << "the bytes may still belong to the long frame";
    // Noise without start bytes, fed in blocks that end anywhere.
    for (int i = 0; i < 30; ++i) h.scanner.Process(Bytes(333, 0x00));
    ASSERT_EQ(h.seen, (std::vector<Seen>{{{0x4B, 0x01, 0x00, 0x07, 0x07}, true}}));
    EXPECT_LE(longest, PacketScanner::MaxPendingFrameSpace + 333);

    // The scanner goes on finding frames afterwards.
    h.scanner.Process(Bytes{0x4B, 0x00, 0x00, 0x00});
    EXPECT_EQ(h.seen.size(), 2u);
    EXPECT_EQ(h.scanner.DataProcessed(), 8u + 30u * 333u + 4u);
}

TEST(PacketScannerTest, AFrameLongerThanThePendingSpaceIsGivenUpHoweverItArrives) {
    // A length of 9000 with every byte there: fed whole or in blocks, the
    // frame holds MaxPendingFrameSpace bytes before it completes, so it is
    // given up and the frame inside it is found.
    const Bytes inner{0x4B, 0x01, 0x00, 0x07, 0x07};
    Bytes stream{0x4B, 0x28, 0x23};
    Bytes payload(9000, 0x00);
    std::copy(inner.begin(), inner.end(), payload.begin() + 100);
    stream.insert(stream.end(), payload.begin(), payload.end());
    stream.push_back(0x5A);
    static_assert(9000 > PacketScanner::MaxPendingFrameSpace);
    for (const std::size_t block : {stream.size(), std::size_t{333}, std::size_t{8191}}) {
        SCOPED_TRACE("blocks of " + std::to_string(block));
        Harness h;
        h.Register(kShort, {.lengthBytes = 2});
        for (std::size_t at = 0; at < stream.size(); at += block)
            h.scanner.Process(std::span<const uint8_t>(stream).subspan(at, std::min(block, stream.size() - at)));
        EXPECT_EQ(h.seen, (std::vector<Seen>{{inner, true}}));
    }
}

TEST(PacketScannerTest, APauseLongerThanTheByteGapEndsTheFrameBeingAssembled) {
    // A length of 0xFF from a cut frame, then a good frame within the gap
    // (taken as the cut frame's bytes), then one after a pause.
    const Bytes cut{0x4B, 0xFF};
    const Bytes good{0x4B, 0x01, 0x07, 0x07};
    const Bytes later{0x4B, 0x00, 0x00};
    for (const bool withGap : {false, true}) {
        SCOPED_TRACE(withGap ? "with a byte gap" : "without");
        Varnok::Testing::ManualClock clock;
        Harness h;
        h.Register(kShort);
        if (withGap) h.scanner.GiveUpPendingFrameAfter(clock, std::chrono::milliseconds(200));
        h.scanner.Process(cut);
        clock.Advance(200);
        h.scanner.Process(good);
        EXPECT_TRUE(h.seen.empty());
        clock.Advance(201);
        h.scanner.Process(later);
        if (!withGap) {
            EXPECT_TRUE(h.seen.empty()) << "a scanner without a gap waits for the frame's bytes";
            continue;
        }
        EXPECT_EQ(h.seen, (std::vector<Seen>{{good, true}, {later, true}}));

        // A start sequence does not span a pause either.
        Harness two;
        two.Register(kLong);
        two.scanner.GiveUpPendingFrameAfter(clock, std::chrono::milliseconds(200));
        two.scanner.Process(Bytes{0xEC, 0x62});
        clock.Advance(300);
        two.scanner.Process(Bytes{0xEC, 0x62, 0x01, 0x05, 0x05});
        EXPECT_TRUE(two.seen.empty());
    }
}

TEST(PacketScannerTest, TheBufferIsEmptiedUpToAFrameBeingAssembled) {
    Harness h;
    int64_t longest = 0;
    h.Register(kShort, {.longestBuffer = &longest});

    // Past the threshold with a frame half read: the noise before it goes, the
    // frame's bytes stay where it expects them.
    Bytes block(5000, 0x00);
    const Bytes frame{0x4B, 0x03, 0x10, 0x20, 0x30, 0x60};
    block.insert(block.end(), frame.begin(), frame.begin() + 3);
    h.scanner.Process(block);
    longest = 0;
    h.scanner.Process(Bytes(frame.begin() + 3, frame.end()));
    ASSERT_EQ(h.seen, (std::vector<Seen>{{frame, true}}));
    EXPECT_LT(longest, 100);

    // Frames fed in blocks that never end on a frame boundary: what is held
    // stays bounded however long the stream.
    Bytes stream;
    for (int i = 0; i < 400; ++i) {
        const Bytes body(60, static_cast<uint8_t>(i));
        Bytes f{0x4B, static_cast<uint8_t>(body.size())};
        f.insert(f.end(), body.begin(), body.end());
        f.push_back(static_cast<uint8_t>(body.size() * static_cast<uint8_t>(i)));
        stream.insert(stream.end(), f.begin(), f.end());
    }
    longest = 0;
    for (std::size_t at = 0; at < stream.size(); at += 50)
        h.scanner.Process(std::span<const uint8_t>(stream).subspan(at, std::min<std::size_t>(50, stream.size() - at)));
    ASSERT_EQ(h.seen.size(), 401u);
    EXPECT_TRUE(std::all_of(h.seen.begin(), h.seen.end(), [](const Seen& s) { return s.valid; }));
    EXPECT_LE(longest, PacketScanner::MaxDynamicBufferSpace + 2 * 63);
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

    // The rest of the failing block is scanned before the error is raised,
    // as it would have been in a block of its own.
    h.seen.clear();
    EXPECT_THROW(h.scanner.Process(Bytes{0x99, 0x01, 0x02, 0x02, 0x4B, 0x01, 0x04, 0x04}), Varnok::FormatException);
    EXPECT_EQ(h.seen, (std::vector<Seen>{{{0x4B, 0x01, 0x04, 0x04}, true}}));
}

}  // namespace
