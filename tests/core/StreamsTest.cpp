/*
 * Checks the typed stream wrappers for both byte orders, and the string and padding helpers
 * beneath them, against memory streams with exact expected bytes. Most write tests send values
 * through a wrapper and inspect the memory stream; the read tests start from literal bytes. A
 * wrapper and its underlying stream share one position, so tests that write and then read must
 * seek back first. Much of the detail lies in edge behaviour: values returned when data runs out,
 * string cuts and terminators, ownership, and errors passed up from the underlying stream.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/io/BigEndianStream.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"
#include "core/io/StreamBase.hpp"
#include "core/io/StreamExtensions.hpp"
#include "core/text/Encoding.hpp"

using namespace Varnok;
using namespace Varnok::IO;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Ownership is shared with the wrapper built from the result, so a temporary stream lives as long
// as its reader. Reading starts at the first byte.
std::shared_ptr<MemoryStream> Over(Bytes bytes) { return std::make_shared<MemoryStream>(std::move(bytes)); }

// A memory stream that counts the single-byte and block writes it receives.
class CountingStream : public MemoryStream {
public:
    using MemoryStream::Write;
    // Declaring this override would hide the other Write overloads of the base; the
    // using-declaration above keeps them callable.
    void Write(std::span<const std::uint8_t> buffer) override {
        ++blockWrites;
        MemoryStream::Write(buffer);
    }
    void WriteByte(std::uint8_t value) override {
        ++byteWrites;
        MemoryStream::WriteByte(value);
    }
    // Counts the call even when the base has no byte left to return.
    std::int32_t ReadByte() override {
        ++byteReads;
        return MemoryStream::ReadByte();
    }
    int blockWrites = 0;
    int byteWrites = 0;
    int byteReads = 0;
};

// Writes through the given stream kind and returns the bytes.
template <class S, class F>
Bytes Written(F&& write) {
    // The wrapper gets a copy of this pointer, and the local one is kept so the bytes can be
    // fetched after the writes.
    auto ms = std::make_shared<MemoryStream>();
    S s(ms);
    write(s);
    return ms->ToArray();
}

}  // namespace

TEST(StreamBaseTest, IdentifiersEncodingAndFactories) {
    auto ms = std::make_shared<MemoryStream>();
    LittleEndianStream le(ms);
    BigEndianStream be(ms);
    EXPECT_EQ(le.StreamIdentifier(), 0x0F);
    EXPECT_EQ(be.StreamIdentifier(), 0xF0);
    // Addresses are compared, not contents: the default must be the very object that ASCII()
    // returns.
    EXPECT_EQ(&le.Encoding(), &Text::Encoding::ASCII());
    EXPECT_EQ(&le.BaseStream(), ms.get());
    LittleEndianStream utf(ms, Text::Encoding::UTF8());
    EXPECT_EQ(&utf.Encoding(), &Text::Encoding::UTF8());

    // Both Create functions fit one function type, so a caller can pick the byte order at run
    // time. The identifiers and casts below prove which class each entry built.
    StreamFactory factories[] = {&LittleEndianStream::Create, &BigEndianStream::Create};
    auto a = factories[0](ms);
    auto b = factories[1](ms);
    EXPECT_EQ(a->StreamIdentifier(), 0x0F);
    EXPECT_EQ(b->StreamIdentifier(), 0xF0);
    EXPECT_NE(dynamic_cast<LittleEndianStream*>(a.get()), nullptr);
    EXPECT_NE(dynamic_cast<BigEndianStream*>(b.get()), nullptr);
    EXPECT_EQ(&a->Encoding(), &Text::Encoding::ASCII());
    EXPECT_THROW(LittleEndianStream::Create(nullptr), ArgumentNullException);
}

TEST(StreamBaseTest, SharedOwnershipKeepsTheStreamAliveAndReferenceFormDoesNotOwn) {
    std::shared_ptr<StreamBase> s;
    // A weak pointer observes the stream without keeping it alive, so its expiry shows exactly
    // when the last owner lets go.
    std::weak_ptr<MemoryStream> watch;
    {
        auto ms = std::make_shared<MemoryStream>();
        watch = ms;
        s = LittleEndianStream::Create(ms);
    }
    // The local owner is gone by now, so only the wrapper can be holding the stream.
    ASSERT_FALSE(watch.expired());
    s->WriteUInt16(0x1234);
    EXPECT_EQ(watch.lock()->ToArray(), (Bytes{0x34, 0x12}));
    s.reset();
    EXPECT_TRUE(watch.expired());

    // Passed by reference, this stream must outlive the wrapper, which holds a pointer to it
    // without owning it.
    MemoryStream local;
    {
        BigEndianStream be(local);
        be.WriteUInt16(0x1234);
        EXPECT_EQ(be.BaseStreamPtr().get(), &local);
    }
    // Destroying the StreamBase neither closed nor freed the caller's stream.
    local.WriteByte(0x56);
    EXPECT_EQ(local.ToArray(), (Bytes{0x12, 0x34, 0x56}));
}

TEST(StreamBaseTest, SixteenTwentyFourAndThirtyTwoBitWrites) {
    // The 24-bit write drops the top byte: 0x12345678 becomes 0x345678, sent as 78 56 34 here and
    // as 34 56 78 in big-endian order.
    auto le = Written<LittleEndianStream>(
        [](StreamBase& s) { s.WriteUInt16(0x1234).WriteUInt24(0x12345678).WriteUInt32(0x12345678); });
    EXPECT_EQ(le, (Bytes{0x34, 0x12, 0x78, 0x56, 0x34, 0x78, 0x56, 0x34, 0x12}));
    auto be = Written<BigEndianStream>(
        [](StreamBase& s) { s.WriteUInt16(0x1234).WriteUInt24(0x12345678).WriteUInt32(0x12345678); });
    EXPECT_EQ(be, (Bytes{0x12, 0x34, 0x34, 0x56, 0x78, 0x12, 0x34, 0x56, 0x78}));
}

// One row of the width table: a write, the bytes it must produce in each order, and a read that
// checks the value. Plain function pointers suffice because the lambdas in the table capture
// nothing.
struct WidthCase {
    const char* name;
    void (*write)(StreamBase&);
    Bytes little;
    Bytes big;
    void (*check)(StreamBase&);
};

class EveryWidthTest : public ::testing::TestWithParam<WidthCase> {};

// Reads start from the literal bytes, not from what the writer produced. Otherwise a swapped byte
// order in both directions would cancel out and go unnoticed.
TEST_P(EveryWidthTest, BothByteOrdersWriteAndReadBack) {
    const auto& c = GetParam();
    EXPECT_EQ(Written<LittleEndianStream>(c.write), c.little) << c.name;
    EXPECT_EQ(Written<BigEndianStream>(c.write), c.big) << c.name;
    LittleEndianStream le(Over(c.little));
    c.check(le);
    // HasData(1) being false proves the read used the full width; a read that stopped short would
    // leave a byte behind.
    EXPECT_FALSE(le.HasData(1)) << c.name << ": the read took every byte";
    BigEndianStream be(Over(c.big));
    c.check(be);
    EXPECT_FALSE(be.HasData(1)) << c.name;
}

// The expected bytes are the two's complement or IEEE 754 patterns of the values. For example,
// -123456789 is 0xF8A432EB and 1.5f is 0x3FC00000, each listed lowest byte first and then highest
// byte first. Some rows write unsigned and read signed, to show that the bits pass through
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Widths, EveryWidthTest,
    ::testing::Values(WidthCase{"Int16",
                                [](StreamBase& s) { s.WriteInt16(-2); },
                                {0xFE, 0xFF},
                                {0xFF, 0xFE},
                                [](StreamBase& s) { EXPECT_EQ(s.ReadInt16(), -2); }},
                      WidthCase{"UInt16",
                                [](StreamBase& s) { s.WriteUInt16(0xA1B2); },
                                {0xB2, 0xA1},
                                {0xA1, 0xB2},
                                [](StreamBase& s) { EXPECT_EQ(s.ReadUInt16(), 0xA1B2); }},
                      WidthCase{"UInt16 as Int16 bits",
                                [](StreamBase& s) { s.WriteUInt16(0x8001); },
                                {0x01, 0x80},
                                {0x80, 0x01},
                                [](StreamBase& s) { EXPECT_EQ(s.ReadInt16(), static_cast<std::int16_t>(0x8001)); }},
                      WidthCase{"UInt24",
                                [](StreamBase& s) { s.WriteUInt24(0xFFA1B2C3); },
                                {0xC3, 0xB2, 0xA1},
                                {0xA1, 0xB2, 0xC3},
                                [](StreamBase& s) { EXPECT_EQ(s.ReadUInt24(), 0xA1B2C3u); }},
                      WidthCase{"Int32",
                                [](StreamBase& s) { s.WriteInt32(-123456789); },
                                {0xEB, 0x32, 0xA4, 0xF8},
                                {0xF8, 0xA4, 0x32, 0xEB},
                                [](StreamBase& s) { EXPECT_EQ(s.ReadInt32(), -123456789); }},
                      WidthCase{"UInt32",
                                [](StreamBase& s) { s.WriteUInt32(0xDEADBEEF); },
                                {0xEF, 0xBE, 0xAD, 0xDE},
                                {0xDE, 0xAD, 0xBE, 0xEF},
                                [](StreamBase& s) { EXPECT_EQ(s.ReadUInt32(), 0xDEADBEEFu); }},
                      WidthCase{"Int64",
                                [](StreamBase& s) { s.WriteInt64(-2); },
                                {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE},
                                [](StreamBase& s) { EXPECT_EQ(s.ReadInt64(), -2); }},
                      WidthCase{"UInt64",
                                [](StreamBase& s) { s.WriteUInt64(0x0102030405060708ull); },
                                {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01},
                                {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08},
                                [](StreamBase& s) { EXPECT_EQ(s.ReadUInt64(), 0x0102030405060708ull); }},
                      WidthCase{"UInt64 high bit",
                                [](StreamBase& s) { s.WriteUInt64(0x8000000000000001ull); },
                                {0x01, 0, 0, 0, 0, 0, 0, 0x80},
                                {0x80, 0, 0, 0, 0, 0, 0, 0x01},
                                [](StreamBase& s) {
                                    // 0x8000000000000001 read as signed is the minimum plus one,
                                    // so both the sign bit and the lowest bit must survive.
                                    EXPECT_EQ(s.ReadInt64(), std::numeric_limits<std::int64_t>::min() + 1);
                                }},
                      WidthCase{"Single",
                                [](StreamBase& s) { s.WriteSingle(1.5f); },
                                {0x00, 0x00, 0xC0, 0x3F},
                                {0x3F, 0xC0, 0x00, 0x00},
                                [](StreamBase& s) { EXPECT_EQ(s.ReadSingle(), 1.5f); }},
                      WidthCase{"Double",
                                [](StreamBase& s) { s.WriteDouble(1.0); },
                                {0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
                                {0x3F, 0xF0, 0, 0, 0, 0, 0, 0},
                                [](StreamBase& s) { EXPECT_EQ(s.ReadDouble(), 1.0); }},
                      WidthCase{"Double negative",
                                [](StreamBase& s) { s.WriteDouble(-2.5); },
                                {0, 0, 0, 0, 0, 0, 0x04, 0xC0},
                                {0xC0, 0x04, 0, 0, 0, 0, 0, 0},
                                [](StreamBase& s) { EXPECT_EQ(s.ReadDouble(), -2.5); }},
                      WidthCase{"Byte and SByte",
                                [](StreamBase& s) { s.WriteByte(0x80).WriteByte(0x7F); },
                                {0x80, 0x7F},
                                {0x80, 0x7F},
                                [](StreamBase& s) {
                                    // The same byte 0x80 that was written as 128 reads back as
                                    // -128 when taken as signed.
                                    EXPECT_EQ(s.ReadSByte(), -128);
                                    EXPECT_EQ(s.ReadByte(), 0x7F);
                                }}),
    [](const auto& info) {
        // GoogleTest accepts no spaces in parameter names, so "UInt64 high bit" becomes
        // "UInt64_high_bit". The results must also stay unique, so two rows may not differ in
        // punctuation alone.
        std::string n = info.param.name;
        for (auto& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(StreamBaseTest, IntegerWritesGoByteByByteAndFloatWritesInOneBlock) {
    auto cs = std::make_shared<CountingStream>();
    LittleEndianStream le(cs);
    le.WriteUInt32(1);
    EXPECT_EQ(cs->byteWrites, 4);
    EXPECT_EQ(cs->blockWrites, 0);
    // An 8-byte double and a 4-byte single add one block write each and no byte writes, giving two
    // blocks in total.
    le.WriteDouble(1.0);
    le.WriteSingle(1.0f);
    EXPECT_EQ(cs->byteWrites, 4);
    EXPECT_EQ(cs->blockWrites, 2);
    // The writes left the position at the end; without this seek the read would find no data,
    // although the calls would still be counted.
    le.SeekToBeginning();
    le.ReadUInt32();
    EXPECT_EQ(cs->byteReads, 4);
    BigEndianStream be(cs);
    // The counters belong to the shared stream, so three more byte writes raise the earlier 4 to
    // 7.
    be.WriteUInt24(1);
    EXPECT_EQ(cs->byteWrites, 7);
}

TEST(StreamBaseTest, ChainedWritesWorkOnOneObject) {
    auto ms = std::make_shared<MemoryStream>();
    LittleEndianStream s(ms);
    // Each write returns the wrapper itself as a StreamBase reference. The address checks would
    // fail if a call returned a copy or another object.
    StreamBase& a = s.WriteByte(1);
    StreamBase& b = a.WriteUInt16(2);
    StreamBase& c = b.WriteString("A");
    EXPECT_EQ(&a, &s);
    EXPECT_EQ(&b, &s);
    EXPECT_EQ(&c, &s);
    EXPECT_EQ(ms->ToArray(), (Bytes{0x01, 0x02, 0x00, 0x41, 0x00}));
    // Writing 9 and 8 at the start replaces two bytes and leaves the other three in place. Seek(1)
    // then moves on from position 2 to 3 before the return to 0.
    EXPECT_EQ(&s.Seek(0, SeekOrigin::Begin).Write(Bytes{9, 8}).Seek(1).SeekToBeginning(), &s);
    EXPECT_EQ(ms->ToArray(), (Bytes{0x09, 0x08, 0x00, 0x41, 0x00}));
}

TEST(StreamBaseTest, WriteBlocks) {
    auto bytes = Written<BigEndianStream>([](StreamBase& s) {
        const Bytes data{1, 2, 3, 4, 5};
        // The second call takes an offset and a count, so 1 and 2 select the bytes 2 and 3.
        s.Write(data).Write(data, 1, 2);
        // Offset 4 plus count 2 goes past the five bytes. The expected output also shows that
        // nothing is written before the exception.
        EXPECT_THROW(s.Write(data, 4, 2), ArgumentException);
    });
    EXPECT_EQ(bytes, (Bytes{1, 2, 3, 4, 5, 2, 3}));
}

TEST(StreamBaseTest, Strings) {
    // The limit applies to the text alone and the terminator comes on top, so a limit of 4 yields
    // five bytes.
    EXPECT_EQ(Written<LittleEndianStream>([](StreamBase& s) { s.WriteString("ABCDEF", 4); }),
              (Bytes{0x41, 0x42, 0x43, 0x44, 0x00}));
    EXPECT_EQ(Written<LittleEndianStream>([](StreamBase& s) { s.WriteString("", 4); }), (Bytes{0x00}));
    // A missing string is written just like an empty one, as a lone terminator, so a reader can't
    // tell them apart.
    EXPECT_EQ(Written<LittleEndianStream>([](StreamBase& s) { s.WriteString(std::nullopt, 4); }), (Bytes{0x00}));
    EXPECT_EQ(Written<LittleEndianStream>([](StreamBase& s) { s.WriteString(std::nullopt); }), (Bytes{0x00}));
    EXPECT_EQ(Written<LittleEndianStream>([](StreamBase& s) { s.WriteString("ABC", 4); }),
              (Bytes{0x41, 0x42, 0x43, 0x00}));
    // Characters above 0x7F are written as '?' in ASCII; the cut counts characters, not bytes.
    EXPECT_EQ(Written<LittleEndianStream>([](StreamBase& s) { s.WriteString("\xC3\xA9xyz", 2); }),
              (Bytes{0x3F, 0x78, 0x00}));
    auto ms = std::make_shared<MemoryStream>();
    LittleEndianStream utf(ms, Text::Encoding::UTF8());
    // With the same limit of two characters, the accented letter now takes two bytes, so three
    // bytes of text precede the terminator.
    utf.WriteString("\xC3\xA9xyz", 2);
    EXPECT_EQ(ms->ToArray(), (Bytes{0xC3, 0xA9, 0x78, 0x00}));

    LittleEndianStream r(Over({0x41, 0x42, 0x00, 0x43, 0x44}));
    EXPECT_EQ(r.ReadString(), "AB");
    // Two characters and the terminator are consumed, which leaves the next read at the start of
    // the following text.
    EXPECT_EQ(r.BaseStream().Position(), 3);
    // No terminator follows, so the end of the data closes the string; a further read gives an
    // empty string, not an error.
    EXPECT_EQ(r.ReadString(), "CD");
    EXPECT_EQ(r.BaseStream().Position(), 5);
    EXPECT_EQ(r.ReadString(), "");
    LittleEndianStream empty(Over({}));
    EXPECT_EQ(empty.ReadString(), "");
    LittleEndianStream high(Over({0x41, 0xE9, 0x00}));
    // 0xE9 is outside ASCII and decodes to a question mark, matching what happens on writing.
    EXPECT_EQ(high.ReadString(), "A?");

    LittleEndianStream s(Over({}));
    // The length is in encoded bytes and includes the terminator: 3 + 1 here, and 2 + 1 for the
    // single accented letter in UTF-8 below.
    EXPECT_EQ(s.GetStringLength("ABC"), 4);
    EXPECT_EQ(s.GetStringLength(""), 1);
    LittleEndianStream u(Over({}), Text::Encoding::UTF8());
    EXPECT_EQ(u.GetStringLength("\xC3\xA9"), 3);
}

TEST(StreamBaseTest, ReadUInt16BySize) {
    LittleEndianStream one(Over({0x80}));
    // A one-byte read is widened with zeros, not sign-extended, so 0x80 stays 128.
    EXPECT_EQ(one.ReadUInt16(1), 0x0080);
    LittleEndianStream le(Over({0x01, 0x02}));
    EXPECT_EQ(le.ReadUInt16(2), 0x0201);
    BigEndianStream be(Over({0x01, 0x02}));
    EXPECT_EQ(be.ReadUInt16(2), 0x0102);
    LittleEndianStream three(Over({0x01, 0x02, 0x03}));
    try {
        three.ReadUInt16(3);
        // Reached only if nothing was thrown; FAIL records the failure and leaves the test.
        FAIL() << "size 3 accepted";
    } catch (const ArgumentOutOfRangeException& e) {
        EXPECT_NE(std::string(e.what()).find("size has to be a value of 1 or 2 bytes"), std::string::npos);
        EXPECT_EQ(e.ParamName(), "size");
    }
    EXPECT_EQ(three.BaseStream().Position(), 0) << "nothing is read";
    EXPECT_THROW(three.ReadUInt16(0), ArgumentOutOfRangeException);
    // Through the base class too.
    StreamBase& base = three;
    // The rejected sizes moved nothing, so this read still gets the first byte.
    EXPECT_EQ(base.ReadUInt16(1), 0x01);
}

TEST(StreamBaseTest, SeekAndHasData) {
    LittleEndianStream s(Over(Bytes(8, 0)));
    // Without an origin, Seek is relative to the current position, so two steps of 2 end at 4.
    s.Seek(2).Seek(2);
    EXPECT_EQ(s.BaseStream().Position(), 4);
    s.SeekToBeginning();
    EXPECT_EQ(s.BaseStream().Position(), 0);
    s.Seek(-1, SeekOrigin::End);
    EXPECT_EQ(s.BaseStream().Position(), 7);
    s.Seek(5, SeekOrigin::Begin);
    // From position 5 of 8 exactly three bytes remain, so asking for 3 succeeds and for 4 fails.
    // Asking for 0 holds trivially.
    EXPECT_TRUE(s.HasData(3));
    EXPECT_FALSE(s.HasData(4));
    EXPECT_TRUE(s.HasData(0));
}

TEST(StreamBaseTest, ReadBlocks) {
    LittleEndianStream s(Over({1, 2, 3}));
    EXPECT_EQ(s.Read(2), (Bytes{1, 2}));
    // The result has the requested size even though only one byte was left, so its length does not
    // tell how much was read.
    EXPECT_EQ(s.Read(4), (Bytes{3, 0, 0, 0})) << "a short read leaves zeros at the end";
    EXPECT_EQ(s.Read(0), Bytes{});
    s.SeekToBeginning();
    Bytes buf(5, 0xAA);
    // This form does report the count. Data lands from index 1 on, and the last slot keeps its
    // 0xAA because the bytes ran out.
    EXPECT_EQ(s.Read(buf, 1, 4), 3);
    EXPECT_EQ(buf, (Bytes{0xAA, 1, 2, 3, 0xAA}));
}

TEST(StreamBaseTest, EndOfDataValues) {
    // Integer reads do not throw when data runs out. The results match a missing byte counting as
    // -1, shifted into place and combined by OR, which also sets all the bits above it.
    EXPECT_EQ(LittleEndianStream(Over({})).ReadUInt16(), 0xFFFF);
    EXPECT_EQ(LittleEndianStream(Over({})).ReadInt16(), -1);
    // The low byte 0x12 arrives and the missing high byte fills the rest with ones, giving 0xFF12.
    EXPECT_EQ(LittleEndianStream(Over({0x12})).ReadUInt16(), 0xFF12);
    // In big-endian order the missing byte comes last and is not shifted, so its ones cover the
    // 0x12 as well. A truncated big-endian integer therefore loses even the bytes that were
    // present.
    EXPECT_EQ(BigEndianStream(Over({0x12})).ReadUInt16(), 0xFFFF);
    EXPECT_EQ(BigEndianStream(Over({})).ReadUInt16(), 0xFFFF);
    // Above 24 bits: low byte 01, next 02, every higher bit set.
    EXPECT_EQ(LittleEndianStream(Over({0x01, 0x02})).ReadUInt24(), 0xFFFF0201u);
    EXPECT_EQ(BigEndianStream(Over({0x01, 0x02})).ReadUInt24(), 0xFFFFFFFFu);
    EXPECT_EQ(LittleEndianStream(Over({})).ReadUInt24(), 0xFFFFFFFFu);
    EXPECT_EQ(LittleEndianStream(Over({0x01, 0x02, 0x03})).ReadUInt32(), 0xFF030201u);
    EXPECT_EQ(BigEndianStream(Over({0x01, 0x02, 0x03})).ReadUInt32(), 0xFFFFFFFFu);
    // The bits are 0xFFFFFF01, which is -255 as a signed value.
    EXPECT_EQ(LittleEndianStream(Over({0x01})).ReadInt32(), -255);
    EXPECT_EQ(LittleEndianStream(Over({0x12})).ReadUInt64(), 0xFFFFFFFFFFFFFF12ull);
    EXPECT_EQ(LittleEndianStream(Over({})).ReadInt64(), -1);
    EXPECT_EQ(BigEndianStream(Over({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07})).ReadUInt64(), 0xFFFFFFFFFFFFFFFFull);
    // Float reads take 0xFF for each missing byte.
    auto f = LittleEndianStream(Over({0x00, 0x00, 0x80})).ReadSingle();
    // The bytes 00 00 80 FF form the pattern of negative infinity. Comparing bits pins down the
    // exact pattern, which a comparison of values can't do for NaN.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(f), 0xFF800000u);
    EXPECT_TRUE(std::isinf(f) && f < 0);
    auto g = BigEndianStream(Over({0x3F, 0x80, 0x00})).ReadSingle();
    // Unlike the integer reads, big-endian floats keep the bytes that were present, and only the
    // last one becomes FF.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(g), 0x3F8000FFu);
    EXPECT_TRUE(std::isnan(LittleEndianStream(Over({})).ReadSingle()));
    auto d = LittleEndianStream(Over({})).ReadDouble();
    // This pattern is a NaN, which never equals itself, so the check has to go through the bits.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(d), 0xFFFFFFFFFFFFFFFFull);
    auto e = BigEndianStream(Over({0x3F, 0xF0})).ReadDouble();
    EXPECT_EQ(std::bit_cast<std::uint64_t>(e), 0x3FF0FFFFFFFFFFFFull);
    // Single bytes.
    EXPECT_EQ(LittleEndianStream(Over({})).ReadByte(), 0xFF);
    EXPECT_EQ(LittleEndianStream(Over({})).ReadSByte(), -1);
    // The one-byte form narrows the end value to a byte before widening it, hence 0x00FF and not
    // 0xFFFF.
    EXPECT_EQ(LittleEndianStream(Over({})).ReadUInt16(1), 0x00FF);
    EXPECT_EQ(BigEndianStream(Over({})).ReadUInt16(2), 0xFFFF);
}

TEST(StreamBaseTest, UnderlyingStreamErrorsPassThrough) {
    // Passing false makes the memory stream refuse writes, and the wrapper lets that exception
    // through unchanged.
    auto ro = std::make_shared<MemoryStream>(Bytes{1, 2}, false);
    LittleEndianStream s(ro);
    EXPECT_THROW(s.WriteByte(1), NotSupportedException);
    EXPECT_THROW(s.WriteUInt16(1), NotSupportedException);
    EXPECT_THROW(s.WriteDouble(1), NotSupportedException);
    EXPECT_THROW(s.WriteString("x"), NotSupportedException);
    // The failed writes did not move the position, so both bytes can still be read from the start.
    EXPECT_EQ(s.ReadUInt16(), 0x0201);
}

TEST(StreamExtensionsTest, StringCodecOnAnyStream) {
    MemoryStream ms;
    StreamExtensions::WriteString(ms, "Hi", Text::Encoding::ASCII());
    // Adds only a zero byte, which accounts for the second of the two adjacent zeros expected
    // below.
    StreamExtensions::WriteString(ms, std::nullopt, Text::Encoding::ASCII());
    StreamExtensions::WriteString(ms, "\xC3\xA9", Text::Encoding::UTF8());
    EXPECT_EQ(ms.ToArray(), (Bytes{'H', 'i', 0, 0, 0xC3, 0xA9, 0}));
    // Writing left the position at the end, so the reads need it set back. They must then use the
    // encodings in the order of writing, as the stream records none.
    ms.SetPosition(0);
    EXPECT_TRUE(StreamExtensions::NotAtEnd(ms));
    EXPECT_EQ(StreamExtensions::ReadString(ms, Text::Encoding::ASCII()), "Hi");
    EXPECT_EQ(StreamExtensions::ReadString(ms, Text::Encoding::ASCII()), "");
    EXPECT_EQ(StreamExtensions::ReadString(ms, Text::Encoding::UTF8()), "\xC3\xA9");
    EXPECT_FALSE(StreamExtensions::NotAtEnd(ms));

    // Without a terminator the text runs to the end of the stream.
    MemoryStream open(Bytes{'a', 'b'});
    EXPECT_EQ(StreamExtensions::ReadString(open, Text::Encoding::ASCII()), "ab");
    EXPECT_EQ(open.Position(), 2);
}

// A value that is nothing but text: the whole remainder, NULs dropped wherever
// they are, where the terminated form stops at the first one.
TEST(StreamExtensionsTest, TextToTheEndTakesEveryRemainingByte) {
    // Pairs both ways of reading the same bytes from the same start: toEnd is everything left
    // without the NULs, terminated is the text before the first NUL.
    struct Case {
        Bytes bytes;
        std::int64_t start;
        std::string toEnd;
        std::string terminated;
    };
    // Starting at 1, the row A B 0 C D gives "BCD" to the end but "B" when terminated. Leading
    // NULs make the terminated form empty, while the other still finds the x. Starting at the very
    // end gives empty text both ways.
    const Case cases[] = {
        {{'A', 'B', 0, 'C', 'D'}, 0, "ABCD", "AB"},
        {{'A', 'B', 0, 'C', 'D'}, 1, "BCD", "B"},
        {{0, 0, 'x', 0}, 0, "x", ""},
        {{'l', 'i', 'n', 'e', ' ', 0}, 0, "line ", "line "},
        {{'A', 0xE9}, 0, "A?", "A?"},
        {{}, 0, "", ""},
        {{'A'}, 1, "", ""},
    };
    for (const auto& c : cases) {
        MemoryStream ms(c.bytes);
        ms.SetPosition(c.start);
        EXPECT_EQ(StreamExtensions::ReadStringToEnd(ms, Text::Encoding::ASCII()), c.toEnd);
        // The position ends after the last byte, trailing NULs included, so nothing is left for a
        // later read.
        EXPECT_EQ(ms.Position(), static_cast<std::int64_t>(c.bytes.size()));
        LittleEndianStream s(Over(c.bytes));
        s.Seek(c.start, SeekOrigin::Begin);
        EXPECT_EQ(s.ReadString(), c.terminated);
        // The terminated read may have stopped early or reached the end, so the start is restored
        // before the second form runs.
        s.Seek(c.start, SeekOrigin::Begin);
        EXPECT_EQ(s.ReadStringToEnd(), c.toEnd);
    }
    // Longer than one block read, in another encoding.
    std::string text;
    Bytes bytes;
    // Each round adds a two-byte character and a NUL, making 900 bytes of input and 600 bytes of
    // expected text. A character must survive even if a block read ends between its two bytes.
    for (int i = 0; i < 300; ++i) {
        text += "\xC3\xA9";
        bytes.insert(bytes.end(), {0xC3, 0xA9, 0x00});
    }
    BigEndianStream utf(Over(bytes), Text::Encoding::UTF8());
    EXPECT_EQ(utf.ReadStringToEnd(), text);
}

TEST(StreamExtensionsTest, AddPadding) {
    MemoryStream ms(Bytes{1});
    // A new stream starts at position 0, where padding would overwrite the existing byte instead
    // of following it.
    ms.Seek(0, SeekOrigin::End);
    StreamExtensions::AddPadding(ms, 0xFF, 3);
    EXPECT_EQ(ms.ToArray(), (Bytes{1, 0xFF, 0xFF, 0xFF}));
    StreamExtensions::AddPadding(ms, 0xFF, 0);
    // A negative count acts like zero and writes nothing, so a caller may pass a computed
    // difference without checking its sign.
    StreamExtensions::AddPadding(ms, 0xFF, -2);
    EXPECT_EQ(ms.ToArray(), (Bytes{1, 0xFF, 0xFF, 0xFF}));
}
