/*
 * Checks the CRC-16 and CRC-32 classes and a stream that keeps a running byte sum. CRC results are
 * compared with fixed check values, with zlib, and with a slow bitwise computation kept here so
 * that an error in the table code cannot hide in both. A hash runs as Initialize, any number of
 * HashCore calls, then HashFinal; ComputeHash does the whole round in one call. The stream tests
 * write sections, close each with its sum byte, and compare the stored bytes.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/io/CRC16.hpp"
#include "core/io/CRC32.hpp"
#include "core/io/HashAlgorithm.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"
#include "core/io/RollingChecksumStream.hpp"

using namespace Varnok;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The nine ASCII digits are the customary input for which CRC catalogues state a check value.
const Bytes kCheckInput{'1', '2', '3', '4', '5', '6', '7', '8', '9'};

// Any class name other than CRC16 falls through to CRC32, so a mistyped one in a parameter set
// would test the wrong class.
std::unique_ptr<IO::HashAlgorithm> CreateByName(const std::string& cls, const std::string& name) {
    if (cls == "CRC16") return CRC16::Create(name);
    return CRC32::Create(name);
}

// Reads hash bytes with the lowest first: {0xB7, 0xC2} gives 0xB7 | 0xC2 << 8 = 0xC2B7. Takes at
// most four bytes, since a shift by 32 would be undefined.
std::uint32_t ValueOf(const Bytes& littleEndian) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < littleEndian.size(); ++i) v |= static_cast<std::uint32_t>(littleEndian[i]) << (8 * i);
    return v;
}

// A straightforward bit-at-a-time CRC, independent of the table code, for any
// width up to 32 bits: `poly` in normal (most-significant-bit-first) form.
std::uint32_t BitwiseCrc(const Bytes& data, int width, std::uint32_t poly, std::uint32_t init, bool reflect,
                         std::uint32_t xorOut) {
    const std::uint32_t top = 1u << (width - 1);
    // Shifting a 32-bit value by 32 is undefined, so the full width gets its mask written out;
    // width 16 gives 0xFFFF.
    const std::uint32_t mask = width == 32 ? 0xFFFFFFFFu : ((1u << width) - 1);
    // Mirrors the lowest bits: bit i moves to bits - 1 - i, so 0x01 over 8 bits becomes 0x80.
    auto reflectBits = [](std::uint32_t v, int bits) {
        std::uint32_t r = 0;
        for (int i = 0; i < bits; ++i)
            if (v & (1u << i)) r |= 1u << (bits - 1 - i);
        return r;
    };
    // The initial value is not mirrored, which makes no difference for the 0 and all-ones values
    // used here.
    std::uint32_t reg = init;
    for (auto byte : data) {
        std::uint32_t b = reflect ? reflectBits(byte, 8) : byte;
        // The byte enters at the top of the register, so width must be at least 8.
        reg ^= b << (width - 8);
        // The top bit is tested before the shift drops it; when it was set, the polynomial is
        // folded in. The mask discards what moves above the width.
        for (int i = 0; i < 8; ++i) reg = (reg & top) ? ((reg << 1) ^ poly) & mask : (reg << 1) & mask;
    }
    // Mirroring each input byte and the final register gives the same result as a right-shifting
    // CRC with a reversed polynomial, so one loop serves both directions.
    if (reflect) reg = reflectBits(reg, width);
    return (reg ^ xorOut) & mask;
}

Bytes RandomBytes(std::mt19937& rng, std::size_t n) {
    // Drawn as int because the standard distribution does not accept character types; each value
    // fits a byte.
    std::uniform_int_distribution<int> d(0, 255);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(d(rng));
    return b;
}

}  // namespace

// One named CRC with its expected results: check is the number for the nine digits, resultBytes
// the same value with the low byte first, and emptyBytes the hash of no input.
struct ParameterSet {
    std::string cls;
    std::string name;
    std::uint32_t check;
    Bytes resultBytes;
    Bytes emptyBytes;
};

class ParameterSetTest : public ::testing::TestWithParam<ParameterSet> {};

TEST_P(ParameterSetTest, CheckValueAndResultBytes) {
    const auto& p = GetParam();
    auto crc = CreateByName(p.cls, p.name);
    const Bytes result = crc->ComputeHash(kCheckInput);
    EXPECT_EQ(result, p.resultBytes);
    EXPECT_EQ(ValueOf(result), p.check);
    EXPECT_EQ(crc->Hash(), p.resultBytes);
    // HashSize counts bits, so the two-byte CRC16 result reports 16.
    EXPECT_EQ(crc->HashSize(), p.cls == "CRC16" ? 16 : 32);
    // The same instance again: ComputeHash re-initialised it.
    EXPECT_EQ(crc->ComputeHash(kCheckInput), p.resultBytes);
    // With no input the result is the initial value XORed with the final value: 0 ^ 0xFFFF gives
    // FF FF for Vor, and all ones twice gives zero for the CRC32 sets.
    EXPECT_EQ(crc->ComputeHash(Bytes{}), p.emptyBytes);
    EXPECT_EQ(crc->ComputeHash(kCheckInput), p.resultBytes);
    // Fed in pieces.
    crc->HashCore(kCheckInput, 0, 4);
    // The pieces of 4 and 5 bytes must match one pass over 9. No Initialize precedes them, so
    // ComputeHash has to leave the instance ready for a new run.
    crc->HashCore(kCheckInput, 4, 5);
    EXPECT_EQ(crc->HashFinal(), p.resultBytes);
    // HashFinal does not reset the register, so the manual round is closed here before the next
    // hash.
    crc->Initialize();
    // From a stream's position to its end.
    Bytes prefixed{0xAA, 0xBB};
    prefixed.insert(prefixed.end(), kCheckInput.begin(), kCheckInput.end());
    IO::MemoryStream ms(prefixed);
    ms.SetPosition(2);
    EXPECT_EQ(crc->ComputeHash(ms), p.resultBytes);
    // The stream is consumed to its end; the two leading bytes were skipped by the position set
    // above and are not hashed.
    EXPECT_EQ(ms.Position(), static_cast<std::int64_t>(prefixed.size()));
    EXPECT_EQ(crc->ComputeHash(prefixed, 2, 9), p.resultBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Catalogue, ParameterSetTest,
    ::testing::Values(ParameterSet{"CRC16", "Vor", 0xC2B7, {0xB7, 0xC2}, {0xFF, 0xFF}},
                      ParameterSet{"CRC16", "Nembra", 0x2189, {0x89, 0x21}, {0x00, 0x00}},
                      ParameterSet{"CRC32", "Cellular", 0xCBF43926, {0x26, 0x39, 0xF4, 0xCB}, {0, 0, 0, 0}},
                      ParameterSet{"CRC32", "Pelagon", 0xCBF43926, {0x26, 0x39, 0xF4, 0xCB}, {0, 0, 0, 0}}),
    [](const auto& info) { return info.param.cls + "_" + info.param.name; });

TEST(CRC32Test, AgreesWithZlibOnRandomBuffers) {
    // The fixed seed repeats the same buffers in each run, so a failing size can be reproduced.
    std::mt19937 rng(20240611);
    auto cellular = CRC32::Create("Cellular");
    auto pelagon = CRC32::Create("Pelagon");
    // The sizes go just past 4096 and 65536, so a stream read in power-of-two blocks would also
    // have a short last piece.
    for (std::size_t n : {1u, 2u, 3u, 7u, 64u, 255u, 1000u, 4096u, 4097u, 65537u}) {
        const Bytes data = RandomBytes(rng, n);
        // zlib applies the all-ones initial value and final XOR itself, so 0 is the right starting
        // argument.
        const auto expected = static_cast<std::uint32_t>(::crc32(0L, data.data(), static_cast<uInt>(data.size())));
        EXPECT_EQ(ValueOf(cellular->ComputeHash(data)), expected) << n << " bytes";
        EXPECT_EQ(ValueOf(pelagon->ComputeHash(data)), expected) << n << " bytes";
        IO::MemoryStream ms(data);
        EXPECT_EQ(ValueOf(cellular->ComputeHash(ms)), expected) << n << " bytes via stream";
    }
}

TEST(CRC32Test, ReflectedTableEqualsZlibTable) {
    const z_crc_t* zt = ::get_crc_table();
    // 0xEDB88320 is 0x04C11DB7 with its 32 bits reversed, the form a right-shifting table needs.
    const auto table = CRC32::CreateReflectedComputedTable(0xEDB88320u);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], static_cast<std::uint32_t>(zt[i])) << i;
}

TEST(CRC16Test, AgreesWithABitwiseComputationOnRandomBuffers) {
    std::mt19937 rng(7);
    auto vor = CRC16::Create("Vor");
    auto nembra = CRC16::Create("Nembra");
    for (std::size_t n : {0u, 1u, 5u, 100u, 999u}) {
        const Bytes data = RandomBytes(rng, n);
        EXPECT_EQ(ValueOf(vor->ComputeHash(data)), BitwiseCrc(data, 16, 0x3D65, 0, false, 0xFFFF)) << n;
        // The bitwise routine wants the normal form 0x1021, while the Nembra instance holds its
        // reversal, 0x8408.
        EXPECT_EQ(ValueOf(nembra->ComputeHash(data)), BitwiseCrc(data, 16, 0x1021, 0, true, 0)) << n;
    }
    // The bitwise reference itself reproduces the published check values.
    EXPECT_EQ(BitwiseCrc(kCheckInput, 16, 0x3D65, 0, false, 0xFFFF), 0xC2B7u);
    EXPECT_EQ(BitwiseCrc(kCheckInput, 16, 0x1021, 0, true, 0), 0x2189u);
    EXPECT_EQ(BitwiseCrc(kCheckInput, 32, 0x04C11DB7, 0xFFFFFFFF, true, 0xFFFFFFFF), 0xCBF43926u);
}

TEST(CRC16Test, CustomParametersDirectAndReflected) {
    // CRC-16/XMODEM: 0x1021, init 0, direct, no final XOR: check 0x31C3.
    CRC16 xmodem(0x1021, 0x0000, 0x0000, false);
    EXPECT_EQ(xmodem.ComputeHash(kCheckInput), (Bytes{0xC3, 0x31}));
    // CRC-16/ARC: 0x8005 reflected (0xA001), init 0: check 0xBB3D.
    CRC16 arc(0xA001, 0x0000, 0x0000, true);
    // With the last argument true, the constructor expects a polynomial that is already reversed;
    // it takes 0xA001, not 0x8005.
    EXPECT_EQ(arc.ComputeHash(kCheckInput), (Bytes{0x3D, 0xBB}));
    // CRC-32/BZIP2: 0x04C11DB7 direct, init and final XOR all ones: check 0xFC891918.
    CRC32 bzip2(0x04C11DB7u, 0xFFFFFFFFu, 0xFFFFFFFFu, false);
    EXPECT_EQ(ValueOf(bzip2.ComputeHash(kCheckInput)), 0xFC891918u);
    // CRC-32/MPEG-2: as BZIP2 without the final XOR: check 0x0376E6E7.
    CRC32 mpeg2(0x04C11DB7u, 0xFFFFFFFFu, 0, false);
    EXPECT_EQ(ValueOf(mpeg2.ComputeHash(kCheckInput)), 0x0376E6E7u);
}

TEST(CRC16Test, CreateByNameRules) {
    auto a = CRC16::Create("Vor");
    auto b = CRC16::Create("Vor");
    // Separate instances matter because each carries its own running register; a shared one would
    // mix two hashes.
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->Polynomial(), 0x3D65);
    EXPECT_EQ(a->InitialValue(), 0x0000);
    EXPECT_EQ(a->FinalXORValue(), 0xFFFF);
    EXPECT_FALSE(a->Reflected());
    auto n = CRC16::Create("Nembra");
    EXPECT_EQ(n->Polynomial(), 0x8408);
    EXPECT_TRUE(n->Reflected());
    // Names are matched with their case, and the class name is not itself a key.
    EXPECT_THROW(CRC16::Create("vor"), KeyNotFoundException);
    EXPECT_THROW(CRC16::Create("CRC16"), KeyNotFoundException);
    EXPECT_THROW(CRC16::Create(std::nullopt), ArgumentNullException);
    EXPECT_EQ(CRC16::WellKnown().Count(), 2);
}

TEST(CRC32Test, CreateByNameRules) {
    auto c = CRC32::Create("Cellular");
    auto p = CRC32::Create("Pelagon");
    EXPECT_NE(c.get(), p.get());
    // The two names carry the same parameters, which is why both are expected to agree with zlib
    // above.
    EXPECT_EQ(c->Polynomial(), p->Polynomial());
    EXPECT_EQ(c->Polynomial(), 0xEDB88320u);
    EXPECT_EQ(c->InitialValue(), p->InitialValue());
    EXPECT_EQ(c->InitialValue(), 0xFFFFFFFFu);
    EXPECT_EQ(c->FinalXORValue(), 0xFFFFFFFFu);
    EXPECT_EQ(c->Reflected(), p->Reflected());
    EXPECT_TRUE(c->Reflected());
    try {
        CRC32::Create("CRC32");
        FAIL();
    } catch (const KeyNotFoundException& e) {
        EXPECT_STREQ(e.what(), "Key CRC32 could not be found");
    }
    EXPECT_THROW(CRC32::Create(std::nullopt), ArgumentNullException);
    // Both spellings must return the same object, so a caller using either sees the same entries.
    EXPECT_EQ(&CRC32::WellKnown(), &CRC32::WellKonwn());
}

TEST(CRC16Test, HashCoreNeverReadsPastTheArray) {
    auto crc = CRC16::Create("Nembra");
    // The count of 1000 is cut to the nine bytes present, giving the ordinary check value.
    crc->HashCore(kCheckInput, 0, 1000);
    EXPECT_EQ(crc->HashFinal(), (Bytes{0x89, 0x21}));
    crc->Initialize();
    // A start at or past the end adds nothing. The register stays at 0 and the final XOR of 0
    // leaves it there.
    crc->HashCore(kCheckInput, 9, 5);
    crc->HashCore(kCheckInput, 50, 5);
    EXPECT_EQ(crc->HashFinal(), (Bytes{0x00, 0x00}));
}

TEST(CRC16Test, ComputeHashChecksTheRangeItIsGiven) {
    auto crc = CRC16::Create("Vor");
    // Turns each outcome into text so the cases below can be compared in one line. The range
    // exception is caught first so that its parameter name is kept.
    const auto failure = [&](std::int32_t offset, std::int32_t count) -> std::string {
        try {
            crc->ComputeHash(kCheckInput, offset, count);
        } catch (const ArgumentOutOfRangeException& e) {
            return e.ParamName() + ": " + e.what();
        } catch (const ArgumentException& e) {
            return e.what();
        }
        return "accepted";
    };
    const std::string outOfBounds =
        "Offset and length were out of bounds for the array or count is greater than the number of elements from "
        "index to the end of the source collection.";
    EXPECT_EQ(failure(-1, 2), "offset: Non-negative number required.");
    // The count is first held against the whole array: -1 and 10 fail for nine bytes. A count that
    // passes is then checked with its offset, so 5 + 9 = 14 gets the longer message, while offset
    // 9 with count 0 is a valid empty range.
    EXPECT_EQ(failure(0, -1), "Value was invalid.");
    EXPECT_EQ(failure(0, 10), "Value was invalid.");
    EXPECT_EQ(failure(5, 9), outOfBounds);
    EXPECT_EQ(failure(9, 1), outOfBounds);
    EXPECT_EQ(failure(9, 0), "accepted");
    EXPECT_EQ(crc->ComputeHash(kCheckInput, 0, 9), (Bytes{0xB7, 0xC2}));
}

TEST(CRC16Test, HashFinalLeavesTheRegisterXoredUntilInitialize) {
    auto crc = CRC16::Create("Vor");
    crc->HashCore(kCheckInput, 0, 9);
    crc->HashFinal();
    // The final XOR is written back: the register held 0x3D48 and now holds 0xC2B7. Feeding more
    // data before Initialize would continue from that value and give a wrong hash.
    EXPECT_EQ(crc->RunningCrc(), 0xC2B7);
    crc->Initialize();
    EXPECT_EQ(crc->RunningCrc(), 0x0000);
}

TEST(CRC16Test, TablesAreSharedPerPolynomialAndDirection) {
    auto t1 = CRC16::PrecomputedTable(0x3D65, false);
    auto t2 = CRC16::PrecomputedTable(0x3D65, false);
    // The direction is part of the key, because the same polynomial yields a different table when
    // reflected.
    auto t3 = CRC16::PrecomputedTable(0x3D65, true);
    EXPECT_EQ(t1.get(), t2.get());
    EXPECT_NE(t1.get(), t3.get());
    EXPECT_EQ(*t1, CRC16::CreateComputedTable(0x3D65));
    EXPECT_EQ(*t3, CRC16::CreateReflectedComputedTable(0x3D65));
    // Built once even when many threads ask for a new polynomial at the same time.
    std::vector<const void*> seen(8);
    // Each thread writes only its own element of seen, and the vector is not resized, so no lock
    // is needed.
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] {
            CRC32 crc(0x82F63B78u, 0xFFFFFFFFu, 0xFFFFFFFFu, true);  // CRC-32C
            seen[i] = CRC32::PrecomputedTable(0x82F63B78u, true).get();
            EXPECT_EQ(ValueOf(crc.ComputeHash(kCheckInput)), 0xE3069283u);
        });
    // All threads must finish before seen is read; the set then folds equal addresses, and a size
    // of 1 means they all got one table.
    for (auto& t : threads) t.join();
    EXPECT_EQ(std::set<const void*>(seen.begin(), seen.end()).size(), 1u);
}

TEST(RollingChecksumStreamTest, SectionsEachGetTheirChecksum) {
    IO::RollingChecksumStream s;
    EXPECT_EQ(s.CheckSum(), 0);
    s.WriteByte(0x01);
    s.WriteByte(0x02);
    EXPECT_EQ(s.CheckSum(), 3);
    // Writes the sum of the section as one byte and starts again at 0, so the next section's
    // checksum is 5, not 3 + 5 or more.
    s.WriteCheckSum();
    EXPECT_EQ(s.CheckSum(), 0);
    s.WriteByte(0x05);
    s.WriteCheckSum();
    EXPECT_EQ(s.ToArray(), (Bytes{0x01, 0x02, 0x03, 0x05, 0x05}));

    IO::RollingChecksumStream t;
    t.Write(Bytes{0xFF, 0xFF});
    // Two bytes of 0xFF make 0x1FE in the running sum, but only 0xFE is stored.
    EXPECT_EQ(t.CheckSum(), 0x1FE);
    t.WriteCheckSum();
    EXPECT_EQ(t.ToArray(), (Bytes{0xFF, 0xFF, 0xFE}));
}

TEST(RollingChecksumStreamTest, FlushRestartsTheSumWithoutWriting) {
    IO::RollingChecksumStream s;
    s.WriteByte(0x10);
    // Flush drops the 0x10 from the sum while the byte stays in the stream, so the closing
    // checksum covers 0x20 alone.
    s.Flush();
    EXPECT_EQ(s.CheckSum(), 0);
    s.WriteByte(0x20);
    s.WriteCheckSum();
    EXPECT_EQ(s.ToArray(), (Bytes{0x10, 0x20, 0x20}));
}

TEST(RollingChecksumStreamTest, BlockWritesWithOffsetAndTheFrameWriterPattern) {
    auto s = std::make_shared<IO::RollingChecksumStream>();
    const Bytes block{9, 1, 2, 3, 9};
    // Offset 1 and count 3 leave out both 9s, so the sum is 1 + 2 + 3 = 6.
    s->Write(block, 1, 3);
    EXPECT_EQ(s->CheckSum(), 6);
    IO::LittleEndianStream writer(s);
    // The writer shares the stream, so its bytes are summed too. 0x0201 goes out as 01 02, and 6 +
    // 16 + 3 = 25 is the 0x19 stored last.
    writer.WriteByte(0x10).WriteUInt16(0x0201);
    EXPECT_EQ(s->CheckSum(), 6 + 0x10 + 0x01 + 0x02);
    s->WriteCheckSum();
    EXPECT_EQ(s->ToArray(), (Bytes{1, 2, 3, 0x10, 0x01, 0x02, 0x19}));
}

TEST(RollingChecksumStreamTest, StreamMembersPassToTheInnerStream) {
    IO::RollingChecksumStream s;
    EXPECT_TRUE(s.CanRead());
    EXPECT_TRUE(s.CanSeek());
    EXPECT_TRUE(s.CanWrite());
    s.Write(Bytes{1, 2, 3});
    EXPECT_EQ(s.Length(), 3);
    EXPECT_EQ(s.Position(), 3);
    EXPECT_EQ(s.ReadByte(), -1) << "reading starts where the last write left the position";
    s.SetPosition(0);
    Bytes buf(2);
    EXPECT_EQ(s.Read(buf), 2);
    EXPECT_EQ(buf, (Bytes{1, 2}));
    // One back from the end of three bytes is position 2, where the byte 3 is read.
    EXPECT_EQ(s.Seek(-1, IO::SeekOrigin::End), 2);
    EXPECT_EQ(s.ReadByte(), 3);
    s.SetLength(1);
    EXPECT_EQ(s.ToArray(), (Bytes{1}));
    EXPECT_EQ(s.CheckSum(), 6) << "reads, seeks and truncation leave the sum alone";
}

TEST(RollingChecksumStreamTest, SumIsThirtyTwoBitsAndOnlyItsLowByteIsWritten) {
    IO::RollingChecksumStream s;
    const Bytes many(1000, 0xFF);
    s.Write(many);
    // 1000 * 255 = 255000, or 0x3E418. The sum keeps all of it, and the byte written afterwards is
    // 0x18.
    EXPECT_EQ(s.CheckSum(), 255000);
    s.WriteCheckSum();
    EXPECT_EQ(s.ToArray().back(), static_cast<std::uint8_t>(255000 & 0xFF));
}
