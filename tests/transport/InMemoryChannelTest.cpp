// The in-memory channel pair: delivery, events, buffer bounds and lifetime.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <numeric>

#include "core/Exceptions.hpp"
#include "transport/CrossOverRawCommunications.hpp"
#include "transport/NullWakeupSender.hpp"

namespace {

using namespace Varnok;
using Varnok::Communication::CrossOverRawCommunications;
using Varnok::Communication::IRawCommunications;
using Bytes = std::vector<uint8_t>;

// Drives two linked channel ends in one process, where bytes written on one end go to the other
// end's handlers or, with none attached, wait there to be read. Each test builds its own pair, so
// no bytes carry over between tests. Delivery happens inside Write on the calling thread, so
// results can be checked right after it. ReadAll collects a run of bytes over several reads and
// returns fewer when the channel runs dry.
Bytes ReadAll(IRawCommunications& end, std::size_t count) {
    Bytes bytes(count);
    std::size_t at = 0;
    while (at < count) {
        const int32_t n = end.Read(bytes, at, count - at);
        // Reads do not block, so zero means nothing is waiting; without this exit a lost byte
        // would hang the test instead of failing its comparison.
        if (n == 0) break;
        at += static_cast<std::size_t>(n);
    }
    bytes.resize(at);
    return bytes;
}

TEST(InMemoryChannel, BytesWrittenOnOneEndAreReadOnTheOtherInOrder) {
    CrossOverRawCommunications a;
    auto& b = a.CrossCommunications();
    EXPECT_EQ(&b.CrossCommunications(), &a);
    EXPECT_EQ(a.Address(), "In Memory Corss Over");
    EXPECT_EQ(b.Address(), "In Memory Corss Over");
    EXPECT_NE(&a.Locker(), &b.Locker());

    a.Write(Bytes{0x01, 0x02, 0x03});
    a.Write(Bytes{0x04});
    b.Write(Bytes{0xF0});
    EXPECT_EQ(b.ReadByte(), 0x01);
    Bytes buffer(6, 0xEE);
    // ReadByte took 0x01, so three bytes from two writes remain and a request for four returns 3.
    // They land at indexes 2 to 4; the 0xEE bytes around them show that nothing else in the buffer
    // is touched.
    EXPECT_EQ(b.Read(buffer, 2, 4), 3);
    EXPECT_EQ(buffer, (Bytes{0xEE, 0xEE, 0x02, 0x03, 0x04, 0xEE}));
    EXPECT_EQ(a.ReadByte(), 0xF0);

    // Nothing waiting: no blocking, -1 and 0 at once.
    EXPECT_EQ(a.ReadByte(), -1);
    EXPECT_EQ(b.ReadByte(), -1);
    EXPECT_EQ(b.Read(buffer, 0, 6), 0);
}

TEST(InMemoryChannel, AttachedHandlersTakeTheBytesInsteadOfTheBuffer) {
    CrossOverRawCommunications a;
    auto& b = a.CrossCommunications();
    std::vector<Bytes> received;
    IRawCommunications* sender = nullptr;
    const auto token = b.AddDataReceived([&](IRawCommunications& from, const auto& e) {
        sender = &from;
        received.push_back(e.Value);
    });
    a.Write(Bytes{0x7E, 0x01});
    a.Write(Bytes{0x02});
    EXPECT_EQ(received, (std::vector<Bytes>{{0x7E, 0x01}, {0x02}}));
    // The handler is given the end that received the bytes, not the one that wrote them, so it can
    // answer through that argument.
    EXPECT_EQ(sender, &b);
    Bytes buffer(4);
    EXPECT_EQ(b.Read(buffer, 0, 4), 0);

    b.RemoveDataReceived(token);
    a.Write(Bytes{0x03});
    EXPECT_EQ(received.size(), 2u);
    EXPECT_EQ(b.ReadByte(), 0x03);
}

TEST(InMemoryChannel, AHandlerMayAnswerOnTheSameThread) {
    // A simulated device answering each request from inside the delivery.
    CrossOverRawCommunications host;
    auto& device = host.CrossCommunications();
    // The answer is written while host.Write is still running, so delivery must allow a nested
    // Write. Reversing the bytes tells the answer from an echo.
    device.AddDataReceived([&](IRawCommunications& self, const auto& e) {
        Bytes answer(e.Value.rbegin(), e.Value.rend());
        self.Write(answer);
    });
    host.Write(Bytes{0x01, 0x02, 0x03});
    EXPECT_EQ(ReadAll(host, 3), (Bytes{0x03, 0x02, 0x01}));
}

// A later handler of the same block is not handed the end that went away.
TEST(InMemoryChannel, AHandlerMayDropTheLastReferenceToItsChannel) {
    // The channel sits in a shared holder so that a handler can capture the holder and empty it,
    // destroying the channel from within its own delivery.
    auto line =
        std::make_shared<std::shared_ptr<CrossOverRawCommunications>>(std::make_shared<CrossOverRawCommunications>());
    auto& host = **line;
    auto& device = host.CrossCommunications();
    int later = 0;
    device.AddDataReceived([line](IRawCommunications&, const auto&) { line->reset(); });
    device.AddDataReceived([&later](IRawCommunications& self, const auto&) {
        self.DiscardInput();
        ++later;
    });
    std::weak_ptr<CrossOverRawCommunications> watched = *line;
    // From here the first handler's capture alone keeps the channel alive; host is a plain
    // reference and does not extend its life.
    line.reset();
    host.Write(Bytes{0x01});
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(later, 0);
}

TEST(InMemoryChannel, AReaderBehindByMoreThanTheBufferSpaceLosesNothing) {
    CrossOverRawCommunications a;
    auto& b = a.CrossCommunications();
    Bytes first(5000);
    // The byte values wrap at 256, so the byte at index 4500 is 148 and most shifts in position
    // would show.
    std::iota(first.begin(), first.end(), 0);
    a.Write(first);
    EXPECT_EQ(ReadAll(b, 4500), Bytes(first.begin(), first.begin() + 4500));
    // Arrives while 500 bytes are unread and the read position is past 4096.
    const Bytes second{0xA1, 0xA2};
    a.Write(second);
    Bytes rest(first.begin() + 4500, first.end());
    rest.insert(rest.end(), second.begin(), second.end());
    EXPECT_EQ(ReadAll(b, 1000), rest);
}

TEST(InMemoryChannel, RefusesAReadBeyondItsBuffer) {
    CrossOverRawCommunications a;
    a.CrossCommunications().Write(Bytes{0x01, 0x02});
    Bytes buffer(4);
    EXPECT_THROW(a.Read(buffer, 3, 2), ArgumentException);
    EXPECT_THROW(a.Read(buffer, 5, 0), ArgumentException);
    // 1 plus the largest size wraps to 0, so a bounds check that merely adds offset and count
    // would accept this.
    EXPECT_THROW(a.Read(buffer, 1, std::numeric_limits<std::size_t>::max()), ArgumentException);
    EXPECT_EQ(a.Read(buffer, 4, 0), 0);
    // The refused reads must not have consumed anything.
    EXPECT_EQ(ReadAll(a, 2), (Bytes{0x01, 0x02}));
}

TEST(InMemoryChannel, DisposalDoesNothingButAGonePartnerDropsWrites) {
    CrossOverRawCommunications a;
    a.Dispose();
    a.Write(Bytes{0x09});
    EXPECT_EQ(a.CrossCommunications().ReadByte(), 0x09);

    std::unique_ptr<CrossOverRawCommunications> lone;
    {
        CrossOverRawCommunications partner;
        // This constructor links the new end to an existing partner without keeping it alive, so
        // lone outlives partner once the block closes.
        auto end = std::make_unique<CrossOverRawCommunications>(partner);
        end->Write(Bytes{0x05});
        EXPECT_EQ(partner.ReadByte(), 0x05);
        lone = std::move(end);
    }
    EXPECT_NO_THROW(lone->Write(Bytes{0x06}));
    EXPECT_THROW(lone->CrossCommunications(), ObjectDisposedException);
}

TEST(NullWakeupSender, WakesWithoutWriting) {
    CrossOverRawCommunications a;
    Communication::NullWakeupSender sender;
    EXPECT_TRUE(sender.Wakeup(a));
    EXPECT_EQ(a.CrossCommunications().ReadByte(), -1);
}

}  // namespace
