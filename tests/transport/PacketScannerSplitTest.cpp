// The frames the links cut from a stream are a function of its bytes: every
// way of splitting them into blocks gives the frames of the whole stream, and
// the genuine frames among them come out valid.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "endpoint/radio/RadioFrames.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "platform/protocol/PelagonFrameCodec.hpp"
#include "platform/protocol/PelagonFramingPacket.hpp"
#include "support/core/ManualClock.hpp"
#include "transport/PacketScanner.hpp"

namespace {

using namespace Varnok;
using Communication::Scanning::FramingPacket;
using Communication::Scanning::PacketScanner;
using Communication::Teskar::AddRadioStrategiesTo;
using Communication::Teskar::RadioByteGap;
using Communication::Teskar::Vor::RF::VorFramingPacket;
using Communication::Teskar::Zel::RF::ZelFramingPacket;
using Bytes = std::vector<uint8_t>;

struct Seen {
    Bytes raw;
    bool valid;
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
    *os << (s.valid ? "valid " : "invalid ") << s.raw.size() << " bytes:";
    for (std::size_t i = 0; i < s.raw.size() && i < 40; ++i) *os << ' ' << std::hex << int(s.raw[i]) << std::dec;
}

Bytes Hex(const std::string& text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

void Radio(PacketScanner& scanner) { AddRadioStrategiesTo(scanner); }

void Pelagon(PacketScanner& scanner) { Pelagon::ScannedPelagonFrame::AddStrategiesTo(scanner); }

using Setup = std::function<void(PacketScanner&)>;

// Feeds `stream` in the blocks that `cuts` mark, all within the byte gap of a
// link, then a pause and nothing: what the link would see of it.
std::vector<Seen> Scan(const Setup& setup, const Bytes& stream, const std::vector<std::size_t>& cuts) {
    std::vector<Seen> seen;
    PacketScanner scanner([&seen](const std::shared_ptr<FramingPacket>& packet) {
        auto raw = packet->RawData();
        raw->SetPosition(0);
        Bytes bytes(static_cast<std::size_t>(raw->Length()));
        raw->Read(bytes);
        raw->SetPosition(0);
        seen.push_back({bytes, packet->IsValid});
    });
    setup(scanner);
    Testing::ManualClock clock;
    scanner.GiveUpPendingFrameAfter(clock, RadioByteGap);
    const std::span<const uint8_t> bytes(stream);
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        scanner.Process(bytes.subspan(from, cut - from));
        from = cut;
    }
    scanner.Process(bytes.subspan(from));
    clock.Advance(RadioByteGap.count() + 1);
    scanner.Process(Bytes{});
    return seen;
}

std::vector<Seen> ValidOnly(const std::vector<Seen>& seen) {
    std::vector<Seen> out;
    for (const auto& s : seen)
        if (s.valid) out.push_back(s);
    return out;
}

// Every split in two, byte by byte, and random blocks: each gives the frames
// of the whole stream.
void ExpectTheSameFramesInEverySplit(const Setup& setup, const Bytes& stream, const std::vector<Bytes>& genuine) {
    const auto whole = Scan(setup, stream, {});
    std::vector<Seen> expected;
    for (const auto& g : genuine) expected.push_back({g, true});
    ASSERT_EQ(ValidOnly(whole), expected) << "the genuine frames, read whole";
    const std::size_t n = stream.size();
    for (std::size_t i = 1; i < n; ++i) ASSERT_EQ(Scan(setup, stream, {i}), whole) << "split after byte " << i;
    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < n; ++i) everyByte.push_back(i);
    ASSERT_EQ(Scan(setup, stream, everyByte), whole) << "byte by byte";
    std::mt19937 random(static_cast<uint32_t>(n));
    for (int round = 0; round < 8; ++round) {
        std::vector<std::size_t> cuts;
        for (std::size_t at = 0;;) {
            at += 1 + random() % 40;
            if (at >= n) break;
            cuts.push_back(at);
        }
        ASSERT_EQ(Scan(setup, stream, cuts), whole) << "random blocks, round " << round;
    }
}

Bytes Telegram(uint8_t seed, bool withSignal) {
    const std::array<uint8_t, 8> telegram{seed, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE};
    const auto coded = VorFramingPacket::EncodeTelegram(telegram);
    Bytes frame = withSignal ? Bytes{0x80, 0x54, 0x3D} : Bytes{0x54, 0x3D};
    frame.insert(frame.end(), coded.begin(), coded.end());
    if (withSignal) frame.insert(frame.end(), {0x20, 0x30});
    return frame;
}

Bytes PelagonFrame(const Pelagon::IPacketIntegrityStrategy& integrity, uint8_t order = 0x0F) {
    const Bytes payload{0x04, 0x00, 0x00, 0x00};
    return Pelagon::PelagonFrameCodec::Encode(*Pelagon::PelagonFrameCodec::StreamFactoryFor(order), true, integrity,
                                              payload);
}

struct Case {
    std::string name;
    Setup setup;
    Bytes stream;
    std::vector<Bytes> genuine;
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    {
        // A genuine Zel frame whose receive channel is 0x80, then a Vor frame
        // without signal bytes: 80 54 3D straddles the two.
        const Bytes zel = Hex("ec 62 ec 62 09 04 03 02 01 08 07 06 05 20 30 19 80");
        const Bytes vor = Hex("54 3d 9a 52 d6 69 65 96 5a c5 96 59 66 8d 36 32 f4");
        cases.push_back({"zel-0x80-before-vor", Radio, Join({zel, vor, {0x00, 0x00}}), {zel, vor}});
    }
    {
        // A noise header whose sum holds, with a real frame starting inside it
        // and running past its end.
        cases.push_back({"zel-noise-header",
                         Radio,
                         Hex("ec 62 ec 62 0a fa ec 62 ec 62 09 44 33 22 11 88 77 66 55 20 30 59 01 23"),
                         {Hex("ec 62 ec 62 09 44 33 22 11 88 77 66 55 20 30 59 01")}});
    }
    {
        // A CRC-32 frame holding the header of an 8-bit sum frame whose sum can
        // hold over what follows.
        const Bytes f = Hex("a5 0f 14 20 00 0e a5 f0 04 04 19 04 00 00 00 00 00 00 00 00 fd 7f b4 15");
        Bytes copy = f;
        copy[12] = 0xFF;
        cases.push_back({"pelagon-crc-cut",
                         Pelagon,
                         Join({Hex("5d 32 54 9e 4a a4 62 0b 53 5b 97 00 8f 95"), f, copy, f, Bytes(4100, 0)}),
                         {f, f}});
    }
    {
        // What the builders make, between noise and keep-alives, with start
        // sequences of every kind inside the frames.
        const Bytes ack = ZelFramingPacket::Encode(0, 1000, 0x35, Bytes{0x00});
        const Bytes holding = ZelFramingPacket::Encode(0x11223344, 0x55667788, 0x20, Bytes{0x54, 0x3D, 0x4B, 0x02});
        const Bytes ecInside = ZelFramingPacket::Encode(1, 2, 0x21, Bytes{0xEC, 0x62, 0xEC, 0x62, 0x09, 0x01});
        const Bytes broadcast = Telegram(0x01, false);
        const Bytes withSignal = Telegram(0x02, true);
        const Bytes keepAlive{0x4B, 0x01, 0x00};
        cases.push_back({"radio frames from the builders",
                         Radio,
                         Join({{0x00, 0xEC, 0x62},
                               ack,
                               keepAlive,
                               holding,
                               broadcast,
                               {0x54},
                               withSignal,
                               ecInside,
                               keepAlive,
                               ack}),
                         {ack, holding, broadcast, withSignal, ecInside, ack}});
    }
    {
        const Pelagon::ChecksumIntegrityStrategy sum;
        const Pelagon::CRC16IntegrityStrategy crc16;
        const Pelagon::CRC32IntegrityStrategy crc32;
        const Bytes a = PelagonFrame(crc32), b = PelagonFrame(sum, 0xF0), c = PelagonFrame(crc16);
        cases.push_back({"newer-platform frames from the builders",
                         Pelagon,
                         Join({{0xA5, 0x0F, 0x0C}, a, {0xA5}, b, c, {0x00, 0xA5, 0xF0}, a}),
                         {a, b, c, a}});
    }
    return cases;
}

TEST(PacketScannerSplitTest, TheFramesOfAStreamDoNotDependOnHowItIsSplit) {
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.name);
        ExpectTheSameFramesInEverySplit(c.setup, c.stream, c.genuine);
    }
}

TEST(PacketScannerSplitTest, AFrameHeldForTheFrameInsideItIsSettledAtTheNextBlockAfterAPause) {
    // The noise header completes at byte 18 and waits for the frame inside
    // it; a pause ends that frame, so the noise stands, whatever comes later.
    const Bytes stream = Hex("ec 62 ec 62 0a fa ec 62 ec 62 09 44 33 22 11 88 77 66 55 20 30 59 01 23");
    const Bytes noise(stream.begin(), stream.begin() + 18);
    for (const std::size_t pauseAt : {18u, 20u}) {
        SCOPED_TRACE("pause after byte " + std::to_string(pauseAt));
        std::vector<bool> valid;
        std::vector<std::size_t> sizes;
        PacketScanner scanner([&](const std::shared_ptr<FramingPacket>& packet) {
            valid.push_back(packet->IsValid);
            sizes.push_back(static_cast<std::size_t>(packet->RawData()->Length()));
        });
        Radio(scanner);
        Testing::ManualClock clock;
        scanner.GiveUpPendingFrameAfter(clock, RadioByteGap);
        for (std::size_t i = 0; i < pauseAt; ++i) scanner.Process(std::span<const uint8_t>(stream).subspan(i, 1));
        EXPECT_TRUE(valid.empty()) << "held while the frame inside it may still come";
        clock.Advance(RadioByteGap.count() + 1);
        scanner.Process(std::span<const uint8_t>(stream).subspan(pauseAt));
        EXPECT_EQ(valid, std::vector<bool>{true});
        EXPECT_EQ(sizes, std::vector<std::size_t>{noise.size()});
    }
}

}  // namespace
