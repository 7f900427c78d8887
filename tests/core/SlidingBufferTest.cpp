/*
 * Checks a fixed-capacity byte window that overwrites its oldest byte when full, and a suffix test
 * that runs on that window and on other sequences. The window cases fill a small buffer and
 * compare index access, enumeration and array copies, which disagree once an index leaves the
 * filled part. The suffix cases push bytes through a window until a header appears at its end,
 * then cover comparers and null pointers. Each test builds its own objects, so none depends on
 * another having run.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <forward_list>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/collections/SlidingBuffer.hpp"

using namespace Varnok;
using Varnok::IO::SlidingBuffer;
using Bytes = std::vector<std::uint8_t>;

namespace {
// Walks the range-for iterators instead of calling ToArray, so enumeration and array copy are
// checked independently.
Bytes Enumerated(const SlidingBuffer& b) {
    Bytes out;
    for (auto x : b) out.push_back(x);
    return out;
}
}  // namespace

TEST(SlidingBufferTest, PushBeyondCapacityDropsTheOldest) {
    SlidingBuffer b(3);
    EXPECT_EQ(b.BufferLength(), 3);
    EXPECT_EQ(b.Length(), 0);
    for (int i = 1; i <= 5; ++i) b.Push(i);
    EXPECT_EQ(b.Length(), 3);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(b[1], 4);
    EXPECT_EQ(b[2], 5);
    EXPECT_EQ(Enumerated(b), (Bytes{3, 4, 5}));
    EXPECT_EQ(b.ToArray(), (Bytes{3, 4, 5}));
    // Indices past the capacity wrap around.
    EXPECT_EQ(b[3], 3);
    // The slot is (start + index) modulo capacity. Five pushes leave storage 4 5 3 with start 2,
    // so index 7 gives 9 mod 3 = 0, the slot holding 4.
    EXPECT_EQ(b[7], 4);
}

TEST(SlidingBufferTest, PartlyFilledWindow) {
    SlidingBuffer b(3);
    b.Push(std::uint8_t{1});
    b.Push(std::uint8_t{2});
    EXPECT_EQ(b.Length(), 2);
    EXPECT_EQ(Enumerated(b), (Bytes{1, 2}));
    EXPECT_EQ(b[2], 0) << "the index is not compared with Length";
}

TEST(SlidingBufferTest, FlushEmptiesAndRestartsAtTheFirstSlot) {
    SlidingBuffer b(3);
    for (int i = 1; i <= 4; ++i) b.Push(i);
    // Four pushes have moved the start to slot 1. Flush must also zero the storage, because
    // indexing ignores the length and would still show old bytes.
    b.Flush();
    EXPECT_EQ(b.Length(), 0);
    EXPECT_TRUE(Enumerated(b).empty());
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[2], 0);
    b.Push(9);
    EXPECT_EQ(b[0], 9);
    EXPECT_EQ(Enumerated(b), (Bytes{9}));
}

TEST(SlidingBufferTest, IntegerPushKeepsTheLowEightBits) {
    SlidingBuffer b(2);
    // 0x1FF loses its ninth bit and -1 is all ones, so both are stored as 0xFF.
    b.Push(0x1FF);
    b.Push(-1);
    EXPECT_EQ(Enumerated(b), (Bytes{0xFF, 0xFF}));
}

TEST(SlidingBufferTest, StaleBytesPastLengthAndNegativeIndices) {
    SlidingBuffer b(4);
    for (int i = 1; i <= 6; ++i) b.Push(i);  // storage 5 6 3 4, start 2
    EXPECT_EQ(Enumerated(b), (Bytes{3, 4, 5, 6}));
    // Index -1 means slot 2 - 1 = 1, which holds 6, and -2 means slot 0. With -3 the sum drops to
    // -1, which throws instead of wrapping.
    EXPECT_EQ(b[-1], 6) << "start + index still non-negative";
    EXPECT_EQ(b[-2], 5);
    EXPECT_THROW(b[-3], IndexOutOfRangeException);
    SlidingBuffer c(4);
    c.Push(1);
    // A window that is not yet full starts at slot 0, so even -1 is already out of range.
    EXPECT_THROW(c[-1], IndexOutOfRangeException);
}

TEST(SlidingBufferTest, CapacityOfOne) {
    SlidingBuffer b(1);
    b.Push(1);
    b.Push(2);
    EXPECT_EQ(b.Length(), 1);
    EXPECT_EQ(Enumerated(b), (Bytes{2}));
    EXPECT_THROW(SlidingBuffer(0), ArgumentOutOfRangeException);
}

TEST(SlidingBufferTest, CountIsTakenWhenTheEnumerationStarts) {
    SlidingBuffer b(3);
    b.Push(1);
    b.Push(2);
    Bytes seen;
    for (auto x : b) {
        seen.push_back(x);
        // The third slot is still free, so this push overwrites nothing that the loop has yet to
        // visit.
        if (seen.size() == 1) b.Push(3);  // grows Length to 3; the running enumeration still yields 2 bytes
    }
    EXPECT_EQ(seen, (Bytes{1, 2}));
}

TEST(SequenceEndsWithTest, Suffixes) {
    const std::vector<int> a{1, 2, 3}, b{2, 3}, c{1, 2}, empty;
    EXPECT_TRUE(SequenceEndsWith(a, b));
    EXPECT_FALSE(SequenceEndsWith(a, c));
    EXPECT_FALSE(SequenceEndsWith(b, a));
    EXPECT_TRUE(SequenceEndsWith(a, empty));
    EXPECT_TRUE(SequenceEndsWith(empty, empty));
    EXPECT_FALSE(SequenceEndsWith(empty, c));
    EXPECT_TRUE(SequenceEndsWith(a, a));
}

TEST(SequenceEndsWithTest, OnTheSlidingWindowAndOtherSequenceKinds) {
    SlidingBuffer window(4);
    const Bytes header{0xA5, 0x0F};
    for (int x : {0x00, 0x11, 0xA5}) window.Push(x);
    // The window ends in 11 A5 here; the header matches only once 0F follows A5.
    EXPECT_FALSE(IEnumerableExtensions::SequenceEndsWith(window, header));
    window.Push(0x0F);
    EXPECT_TRUE(IEnumerableExtensions::SequenceEndsWith(window, header));
    window.Push(0x01);  // wraps
    EXPECT_FALSE(SequenceEndsWith(window, header));
    EXPECT_TRUE(SequenceEndsWith(window, Bytes{0x11, 0xA5, 0x0F, 0x01}));
    // Forward-only sequences are walked too.
    std::forward_list<int> fl{5, 6, 7};
    EXPECT_TRUE(SequenceEndsWith(fl, std::list<int>{6, 7}));
    EXPECT_FALSE(SequenceEndsWith(std::list<int>{6, 7}, fl));
}

TEST(SequenceEndsWithTest, Comparers) {
    const std::vector<std::string> words{"alpha", "BETA"};
    const std::vector<std::string> probe{"beta"};
    auto ci = [](const std::string& x, const std::string& y) {
        // Equal sizes must be established first, since the loop indexes y with the bounds of x.
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(x[i])) != std::tolower(static_cast<unsigned char>(y[i])))
                return false;
        return true;
    };
    EXPECT_FALSE(SequenceEndsWith(words, probe));
    EXPECT_TRUE(SequenceEndsWith(words, probe, ci));
    // A null comparer means default equality.
    std::function<bool(const std::string&, const std::string&)> none;
    EXPECT_FALSE(SequenceEndsWith(words, probe, none));
    EXPECT_TRUE(SequenceEndsWith(words, std::vector<std::string>{"BETA"}, none));
}

TEST(SequenceEndsWithTest, NullSequencesNameTheArgument) {
    const std::vector<int> a{1};
    // A typed pointer is needed, as a bare nullptr would give a template no element type to
    // deduce.
    const std::vector<int>* null = nullptr;
    try {
        SequenceEndsWith(null, &a);
        FAIL();
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "first");
    }
    try {
        SequenceEndsWith(&a, null);
        FAIL();
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "second");
    }
    EXPECT_TRUE(SequenceEndsWith(&a, &a));
}
