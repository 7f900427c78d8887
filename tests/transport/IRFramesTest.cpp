// Infrared request/reply frames and their exchange discipline, against a
// scripted channel on a manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "sim/transport/FakeChannel.hpp"
#include "sim/transport/ShortFrame.hpp"
#include "support/core/ManualClock.hpp"
#include "transport/CrossOverRawCommunications.hpp"
#include "transport/ExtendedIRReqeust.hpp"
#include "transport/ExtendedIRResponse.hpp"
#include "transport/ExtendedIRResponseReader.hpp"
#include "transport/IRRequest.hpp"
#include "transport/IRResponse.hpp"
#include "transport/IRResponseReader.hpp"
#include "transport/frames/IRFrames.hpp"

namespace {

using Varnok::Communication::CrossOverRawCommunications;
using Varnok::Communication::RedactedRange;
using Varnok::Communication::Frames::ExtendedIRCodec;
using Varnok::Communication::Frames::ShortIRCodec;
using Varnok::Communication::Requests::ExtendedIRReqeust;
using Varnok::Communication::Requests::ExtendedIRResponse;
using Varnok::Communication::Requests::ExtendedIRResponseReader;
using Varnok::Communication::Requests::IRRequest;
using Varnok::Communication::Requests::IRResponse;
using Varnok::Communication::Requests::IRResponseReader;
using Varnok::Testing::FakeChannel;
using Varnok::Testing::ManualClock;
using Bytes = std::vector<uint8_t>;

// A channel that can also time out a given number of reads before its data,
// hand out at most a few bytes per Read, and let time pass per byte.
class ScriptedChannel : public FakeChannel {
public:
    // Counts down in ReadByte; Read is not affected, so the time-outs fall on single-byte reads.
    int timeoutsBeforeData = 0;
    // The default lifts the cap. A value of 1 makes a multi-byte read come back one byte at a
    // time, so the caller has to loop.
    std::size_t maxPerRead = SIZE_MAX;
    // Not owned; while it is null, bytes cost no time, whatever millisecondsPerByte says.
    ManualClock* clock = nullptr;
    int64_t millisecondsPerByte = 0;

    int32_t ReadByte() override {
        if (timeoutsBeforeData > 0) {
            // Thrown before the queue is touched, so the data is still there for the read that
            // follows the last time-out.
            --timeoutsBeforeData;
            throw Varnok::TimeoutException();
        }
        if (clock) clock->Advance(millisecondsPerByte);
        return FakeChannel::ReadByte();
    }
    int32_t Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) override {
        return FakeChannel::Read(buffer, offset, std::min(count, maxPerRead));
    }
};

// Derived as device commands are: type and body set by the command.
template <class Base>
class TestRequest : public Base {
public:
    // Type and body are set once, here; each GetResponse on the object then sends them again,
    // which the tests of resends and repeated exchanges rely on.
    TestRequest(Varnok::Communication::IRawCommunications& channel, uint8_t requestHeader, uint8_t responseHeader,
                int32_t attempts, int32_t readAttempts, Varnok::Services::IClock& clock, uint8_t type,
                const Bytes& body)
        : Base(channel, requestHeader, responseHeader, attempts, readAttempts, clock) {
        this->SetMessageType(type);
        Varnok::IO::LittleEndianStream writer(this->GetRequestStream());
        writer.Write(body);
    }
    void MarkSecret(std::size_t offset, std::size_t count) { this->MarkBodySecret(offset, count); }
};
using ShortRequest = TestRequest<IRRequest>;
using ExtendedRequest = TestRequest<ExtendedIRReqeust>;

Bytes ShortReply(uint8_t header, uint8_t type, const Bytes& body) {
    return Varnok::Testing::ShortFrame(header, type, body);
}

Bytes ExtendedReply(uint8_t header, uint8_t flags, uint8_t type, const Bytes& body) {
    return ExtendedIRCodec::Encode(header, flags, type, body);
}

// Asks for a new stream on each call, so one response can be read twice. The byte stays an int32_t
// until it has been compared: FF is 255 there and distinct from the -1 that ends the stream.
Bytes ReadBody(const Varnok::Communication::Requests::IResponse& response) {
    auto stream = response.GetResponseStream();
    Bytes body;
    for (int32_t b; (b = stream->ReadByte()) >= 0;) body.push_back(static_cast<uint8_t>(b));
    return body;
}

template <class F>
std::string ErrorOf(F&& f) {
    // Handlers are tried in order, so the time-out clause stands before the general one. A
    // time-out is reported by its kind, other Varnok exceptions by their message; an exception of
    // another type passes through and fails the test.
    try {
        f();
    } catch (const Varnok::TimeoutException&) {
        return "<timeout>";
    } catch (const Varnok::Exception& e) {
        return e.Message();
    }
    return "<none>";
}

class IRFramesTest : public ::testing::Test {
protected:
    ManualClock clock;
    ScriptedChannel channel;

    // Answers the n-th write with replies[n] (silence past the end).
    void Answer(std::vector<Bytes> replies) {
        // The lambda is not mutable and may be copied along with the responder, so the counter
        // lives outside it and its copies share it. Another call of Answer begins again at its
        // first reply.
        auto count = std::make_shared<std::size_t>(0);
        channel.SetResponder([replies, count](std::span<const uint8_t>) {
            return *count < replies.size() ? replies[(*count)++] : Bytes{};
        });
    }
};

TEST_F(IRFramesTest, RequestsWriteTheFramesTheCodecsEncode) {
    struct Case {
        const char* name;
        bool extended;
        uint8_t header;
        uint8_t type;
        Bytes body;
    };
    const std::vector<Case> cases{
        {"short, empty body", false, 0x82, 0x11, {}},
        {"extended, one byte", true, 0xB4, 0x01, {0x05}},
        {"short, sum above 255", false, 0xB4, 0x22, {0x10, 0xF0, 0x0F}},
        {"largest short body", false, 0x82, 0x11, Bytes(253, 0x01)},
        {"extended body beyond 255", true, 0xB4, 0x01, Bytes(300, 0x01)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        channel.ClearWrites();
        Answer({c.extended ? ExtendedReply(0x4B, 0, 0x81, {}) : ShortReply(0x4B, 0x81, {})});
        const Bytes frame = c.extended ? ExtendedIRCodec::Encode(c.header, 0x00, c.type, c.body)
                                       : ShortIRCodec::Encode(c.header, c.type, c.body);
        if (c.extended) {
            ExtendedRequest request(channel, c.header, 0x4B, 1, 1, clock, c.type, c.body);
            // The expected frame comes from the codec, so this shows that the request passes on
            // its header, type and body unchanged, with flags 0 if extended; the byte values
            // themselves are fixed in the codec's own tables.
            EXPECT_EQ(request.BuildPacket(), frame);
            request.GetResponse();
        } else {
            ShortRequest request(channel, c.header, 0x4B, 1, 1, clock, c.type, c.body);
            EXPECT_EQ(request.BuildPacket(), frame);
            request.GetResponse();
        }
        ASSERT_EQ(channel.Writes().size(), 1u);
        EXPECT_EQ(channel.Writes()[0], frame);
    }
}

TEST_F(IRFramesTest, ShortBodyTooLongForTheLengthByteIsRefusedNotWrapped) {
    ShortRequest request(channel, 0x82, 0x28, 3, 3, clock, 0x11, Bytes(254, 0x00));
    // Three attempts are allowed, yet nothing may be written: the body has to be refused before
    // the first write.
    EXPECT_THROW(request.GetResponse(), Varnok::InvalidOperationException);
    EXPECT_EQ(ErrorOf([&] { request.BuildPacket(); }),
              "The request body of 254 bytes does not fit a short IR frame (at most 253 bytes).");
    EXPECT_TRUE(channel.Writes().empty());

    ExtendedRequest extended(channel, 0xB4, 0x4B, 1, 1, clock, 0x01, Bytes(0xFFFF - 2, 0x00));
    EXPECT_THROW(extended.GetResponse(), Varnok::InvalidOperationException);
    EXPECT_TRUE(channel.Writes().empty());
}

TEST_F(IRFramesTest, BodyStreamSurvivesSendingAndRepliesExposeOnlyTheirBody) {
    ShortRequest request(channel, 0xB4, 0x4B, 1, 1, clock, 0x30, {0x01, 0x02});
    Answer({ShortReply(0x4B, 0x31, {0xAA, 0xBB, 0xCC}), ShortReply(0x4B, 0x31, {})});
    auto first = request.GetResponse();
    auto second = request.GetResponse();
    ASSERT_EQ(channel.Writes().size(), 2u);
    // Equal frames show that sending leaves the request body in place; had the first send used up
    // its stream, the second would carry an empty body.
    EXPECT_EQ(channel.Writes()[0], channel.Writes()[1]);
    // The reply type is the device command's to check, not the exchange's.
    EXPECT_EQ(first->MessageType(), 0x31);
    EXPECT_EQ(ReadBody(*first), (Bytes{0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(ReadBody(*first), (Bytes{0xAA, 0xBB, 0xCC})) << "each call gives a fresh stream";
    EXPECT_TRUE(ReadBody(*second).empty());

    ExtendedRequest extended(channel, 0xB4, 0x4B, 1, 1, clock, 0x01, {});
    Answer({ExtendedReply(0x4B, 0x80, 0x02, {0x10, 0x20})});
    auto reply = extended.GetResponse();
    auto* typed = dynamic_cast<ExtendedIRResponse*>(reply.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->Flags(), 0x80);
    EXPECT_EQ(typed->MessageType(), 0x02);
    EXPECT_EQ(ReadBody(*typed), (Bytes{0x10, 0x20}));

    // A payload must reach at least as far as its type: one byte for a short reply, two (flags and
    // type) for an extended one.
    EXPECT_THROW(IRResponse(Bytes{}), Varnok::ArgumentException);
    EXPECT_THROW(ExtendedIRResponse(Bytes{0x00}), Varnok::ArgumentException);
}

TEST_F(IRFramesTest, RepliesAreViewsWhoseBodyStreamsOutliveThem) {
    // The response of an exchange is gone at the end of the statement; its
    // body stream shares the bytes read.
    ShortRequest request(channel, 0xB4, 0x4B, 1, 1, clock, 0x30, {});
    // Replies are counted per write on the channel, not per request: the short request takes the
    // first, the extended one the second.
    Answer({ShortReply(0x4B, 0x31, {0xAA, 0xBB, 0xCC}), ExtendedReply(0x4B, 0x80, 0x02, {0x10, 0x20})});
    // The response is a temporary that dies at the semicolon. The stream is read only after
    // another exchange has used the channel, so bytes reused or overwritten by that exchange would
    // show.
    const auto stream = request.GetResponse()->GetResponseStream();
    ExtendedRequest extended(channel, 0xB4, 0x4B, 1, 1, clock, 0x01, {});
    const auto extendedStream = extended.GetResponse()->GetResponseStream();
    std::shared_ptr<Varnok::IO::Stream> fromPayload;
    {
        // A payload is type, body and checksum, here 06, 01 02 and 99. Payload gives back all four
        // bytes, the body stream just the middle two.
        const IRResponse response(Bytes{0x06, 0x01, 0x02, 0x99});
        EXPECT_EQ(Bytes(response.Payload().begin(), response.Payload().end()), (Bytes{0x06, 0x01, 0x02, 0x99}));
        fromPayload = response.GetResponseStream();
    }
    Bytes body(3);
    EXPECT_EQ(stream->Read(body), 3);
    EXPECT_EQ(body, (Bytes{0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(stream->ReadByte(), -1);
    EXPECT_EQ(extendedStream->Length(), 2);
    EXPECT_EQ(extendedStream->ReadByte(), 0x10);
    EXPECT_EQ(fromPayload->Length(), 2);
    EXPECT_EQ(fromPayload->ReadByte(), 0x01);

    // Read-only, seekable as a memory stream is; past the end reads nothing.
    EXPECT_FALSE(stream->CanWrite());
    EXPECT_THROW(stream->WriteByte(0x00), Varnok::NotSupportedException);
    EXPECT_THROW(stream->SetLength(1), Varnok::NotSupportedException);
    EXPECT_EQ(stream->Seek(-2, Varnok::IO::SeekOrigin::End), 1);
    EXPECT_EQ(stream->ReadByte(), 0xBB);
    // A position past the end is accepted and reads nothing; from 10, going back 11 would land at
    // -1, before the start, and throws.
    stream->SetPosition(10);
    EXPECT_EQ(stream->Read(body), 0);
    EXPECT_THROW(stream->Seek(-11, Varnok::IO::SeekOrigin::Current), Varnok::IOException);

    // A payload without room for its checksum has no body.
    EXPECT_EQ(IRResponse(Bytes{0x06}).GetResponseStream()->Length(), 0);
    // Flags and type are present, the checksum is not; the body length must come out as 0, not as
    // 2 - 3 = -1.
    EXPECT_EQ(ExtendedIRResponse(Bytes{0x00, 0x06}).GetResponseStream()->Length(), 0);
    const ExtendedIRResponse flagged(Bytes{0x80, 0x06, 0x07, 0x00});
    EXPECT_EQ(flagged.Flags(), 0x80);
    EXPECT_EQ(flagged.MessageType(), 0x06);
    EXPECT_EQ(ReadBody(flagged), Bytes{0x07});
}

TEST_F(IRFramesTest, ReadersSkipStrayBytesAndAssembleSplitPayloads) {
    // Applies to both readers below: each payload has to be put together from reads of one byte.
    channel.maxPerRead = 1;
    Bytes stream{0x00, 0xFF, 0x13};
    const auto frame = ShortReply(0x28, 0x06, {0x01, 0x02, 0x03, 0x04});
    stream.insert(stream.end(), frame.begin(), frame.end());
    channel.QueueRead(stream);
    // What comes back begins after start byte and length and still holds the checksum: type, body
    // and sum for the short reader, with the flags in front for the extended one.
    EXPECT_EQ(IRResponseReader(channel, 0x28, 1, clock).ReadResponse(), Bytes(frame.begin() + 2, frame.end()));

    const auto extended = ExtendedReply(0x4B, 0x00, 0x07, Bytes(40, 0x5A));
    channel.QueueRead({0x01, 0x02});
    channel.QueueRead(extended);
    EXPECT_EQ(ExtendedIRResponseReader(channel, 0x4B, 1, clock).ReadResponse(),
              Bytes(extended.begin() + 3, extended.end()));
}

TEST_F(IRFramesTest, OnlyTimeoutsAreRetried) {
    // Silence: every attempt makes every read attempt, each after a 10 ms pause.
    ShortRequest silent(channel, 0xB4, 0x4B, 2, 3, clock, 0x01, {});
    EXPECT_EQ(ErrorOf([&] { silent.GetResponse(); }), "<timeout>");
    EXPECT_EQ(channel.Writes().size(), 2u);
    // The pause belongs to the request attempt, not to the read: two attempts of three reads leave
    // two pauses, not six.
    EXPECT_EQ(clock.Sleeps(), (std::vector<int64_t>{10, 10}));

    // A read that times out starts a fresh search without writing again; the
    // last read of the last attempt still counts.
    struct Patience {
        int timeouts;
        std::size_t writes;
    };
    // Two attempts of three reads allow six in all. Two time-outs leave the third read of the
    // first attempt; five use up the first attempt and two reads of the second, so the sixth read,
    // after a second write, gets the reply.
    for (const auto p : {Patience{2, 1}, Patience{5, 2}}) {
        SCOPED_TRACE(p.timeouts);
        channel.ClearWrites();
        channel.timeoutsBeforeData = p.timeouts;
        Answer({ShortReply(0x4B, 0x02, {0x09}), ShortReply(0x4B, 0x02, {0x09})});
        ShortRequest patient(channel, 0xB4, 0x4B, 2, 3, clock, 0x01, {});
        EXPECT_EQ(ReadBody(*patient.GetResponse()), Bytes{0x09});
        EXPECT_EQ(channel.Writes().size(), p.writes);
        while (channel.PendingReadCount() > 0) channel.ReadByte();
    }

    // Every other failure ends the exchange at once, attempts left or not.
    auto badSum = ShortReply(0x4B, 0xF0, {0xF0, 0xF0});
    // The right sum is 1F; adding one makes it 20, which the message shows as 32. Below, the
    // extended sum goes from 2F to 2E, shown as 46.
    badSum.back() = static_cast<uint8_t>(badSum.back() + 1);
    auto badExtendedSum = ExtendedReply(0x4B, 0x00, 0xF0, {0xF0});
    badExtendedSum.back() = static_cast<uint8_t>(badExtendedSum.back() - 1);
    struct Case {
        const char* name;
        bool extended;
        Bytes reply;
        // Makes an empty channel report its end instead of a time-out; a time-out would be retried
        // and hide the error the case is about.
        bool endOfStream;
        std::string error;
    };
    const std::vector<Case> cases{
        // 4B + 04 + F0*3 = 0x31F: the message shows the whole sum.
        {"checksum", false, badSum, false, "Checksum Mismatch (Calculated = 799, Received = 32)"},
        // 4B + 04 + 00 + 00 + F0*2 = 0x22F.
        {"extended checksum", true, badExtendedSum, false, "Checksum Mismatch (Calculated = 559, Received = 46)"},
        {"end at length", false, {0x4B}, true, "Unexpected serial port end of stream while reading Length"},
        {"end at second length byte",
         true,
         {0x4B, 0x05},
         true,
         "Unexpected serial port end of stream while reading Length"},
        {"end in payload",
         false,
         {0x4B, 0x05, 0x01},
         true,
         "Unexpected serial port end of stream while reading Payload"},
        {"end before start byte",
         false,
         {0x00, 0x01},
         true,
         "Unexpected data stream encountered. Please ensure the correct com port is selected for the IR head"},
        {"length without room for the checksum", false, {0x4B, 0x01, 0x4C}, false, "Invalid IR reply length 1"},
        {"extended length without room for the checksum",
         true,
         {0x4B, 0x02, 0x00, 0x00, 0x01},
         false,
         "Invalid extended IR reply length 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        channel.ClearWrites();
        channel.SetEndOfStreamWhenEmpty(c.endOfStream);
        // Three replies stand ready so that a retry would find an answer and show up as a second
        // write; the count below stays at one although three attempts of three reads are allowed.
        Answer({c.reply, c.reply, c.reply});
        if (c.extended) {
            ExtendedRequest request(channel, 0xB4, 0x4B, 3, 3, clock, 0x01, {});
            EXPECT_EQ(ErrorOf([&] { request.GetResponse(); }), c.error);
        } else {
            ShortRequest request(channel, 0xB4, 0x4B, 3, 3, clock, 0x01, {});
            EXPECT_EQ(ErrorOf([&] { request.GetResponse(); }), c.error);
        }
        EXPECT_EQ(channel.Writes().size(), 1u);
        while (channel.PendingReadCount() > 0) channel.ReadByte();
    }
}

TEST_F(IRFramesTest, StartByteSearchGivesUpAfterItsTimeOnTheClock) {
    struct Case {
        bool extended;
        int64_t limit;
    };
    for (const Case c : {Case{false, 20000}, Case{true, 2000}}) {
        SCOPED_TRACE(c.limit);
        ScriptedChannel noisy;
        noisy.clock = &clock;
        noisy.millisecondsPerByte = 100;
        // Fifty bytes more than the limit needs at 100 ms each: 250 for the 20 s of the short
        // reader, 70 for the 2 s of the extended one. The search therefore ends by the clock and
        // not because the noise ran out.
        noisy.QueueRead(Bytes(static_cast<std::size_t>(c.limit / 100 + 50), 0x00));
        const auto start = clock.NowMilliseconds();
        const auto error = c.extended ? ErrorOf([&] { ExtendedIRResponseReader(noisy, 0x4B, 3, clock).ReadResponse(); })
                                      : ErrorOf([&] { IRResponseReader(noisy, 0x4B, 3, clock).ReadResponse(); });
        EXPECT_EQ(error,
                  "Unexpected data stream encountered. Please ensure the correct com port is selected for the IR head");
        EXPECT_EQ(clock.NowMilliseconds() - start, c.limit) << "not retried, and not given up early";
    }
}

TEST_F(IRFramesTest, BreakEarnsOneResendAfterThreeSeconds) {
    const auto breakReply = ShortReply(0x4B, 0xFF, {});
    Answer({breakReply, ShortReply(0x4B, 0x02, {0x42})});
    ShortRequest request(channel, 0xB4, 0x4B, 3, 1, clock, 0x01, {0x07});
    const auto start = clock.NowMilliseconds();
    auto reply = request.GetResponse();
    EXPECT_EQ(reply->MessageType(), 0x02);
    // 10 ms for the attempt and 3000 ms for the break; the resend does not add another 10 ms
    // pause.
    EXPECT_EQ(clock.NowMilliseconds() - start, 3010);
    EXPECT_EQ(clock.Sleeps(), (std::vector<int64_t>{10, 3000}));
    ASSERT_EQ(channel.Writes().size(), 2u);
    EXPECT_EQ(channel.Writes()[0], channel.Writes()[1]);

    // A second break is final, whatever attempts remain.
    channel.ClearWrites();
    clock.ClearSleeps();
    // Four breaks are ready and three attempts allowed, yet two writes end the exchange: the
    // second break throws at once, without another pause.
    Answer({breakReply, breakReply, breakReply, breakReply});
    EXPECT_EQ(ErrorOf([&] { request.GetResponse(); }),
              "Backing off IR communication because device has sent two breaks in a row.");
    EXPECT_EQ(channel.Writes().size(), 2u);
    EXPECT_EQ(clock.Sleeps(), (std::vector<int64_t>{10, 3000}));

    // The extended reply's break is its type byte, after the flags.
    channel.ClearWrites();
    // The second reply carries FF as its flags and 03 as its type, so taking the break from the
    // wrong byte would fail here.
    Answer({ExtendedReply(0x4B, 0x00, 0xFF, {}), ExtendedReply(0x4B, 0xFF, 0x03, {})});
    // A single attempt is allowed and still two writes follow: the resend after a break does not
    // count as an attempt.
    ExtendedRequest extended(channel, 0xB4, 0x4B, 1, 1, clock, 0x01, {});
    EXPECT_EQ(extended.GetResponse()->MessageType(), 0x03);
    EXPECT_EQ(channel.Writes().size(), 2u);
}

// Sleeps on a manual clock, and at each pause checks from another thread
// whether the channel's lock is free.
// A manual clock seen through a probe that looks around at each pause.
class ProbeClock : public Varnok::Services::IClock {
public:
    // Sleep is left to the derived classes; the rest passes straight to the inner clock, which is
    // not owned and must outlive the probe.
    explicit ProbeClock(ManualClock& inner) : inner_(inner) {}
    Varnok::Services::Milliseconds Now() const override { return inner_.Now(); }
    bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 Varnok::Services::Milliseconds timeout, const std::function<bool()>& pred) override {
        return inner_.WaitFor(lock, cv, timeout, pred);
    }
    std::unique_ptr<Varnok::Services::ITimer> StartTimer(Varnok::Services::Milliseconds due,
                                                         Varnok::Services::Milliseconds period,
                                                         std::function<void()> callback) override {
        return inner_.StartTimer(due, period, std::move(callback));
    }

protected:
    ManualClock& inner_;
};

class LockProbeClock : public ProbeClock {
public:
    LockProbeClock(ManualClock& inner, Varnok::Locker& locker) : ProbeClock(inner), locker_(locker) {}
    std::atomic<int> pausesWithLockFree{0};
    std::atomic<int> pauses{0};

    void Sleep(Varnok::Services::Milliseconds duration) override {
        ++pauses;
        // The try needs a thread of its own: on the thread that holds the lock, a re-entrant lock
        // would be granted again, and trying a plain mutex is undefined. Joining before the inner
        // sleep keeps the probe within the pause and gives the lock back before the exchange goes
        // on.
        std::thread([this] {
            if (locker_.try_lock()) {
                ++pausesWithLockFree;
                locker_.unlock();
            }
        }).join();
        inner_.Sleep(duration);
    }

private:
    Varnok::Locker& locker_;
};

TEST_F(IRFramesTest, ChannelLockIsHeldThroughPausesAndReleasedAfterwards) {
    LockProbeClock probe(clock, channel.Locker());
    Answer({ShortReply(0x4B, 0xFF, {})});  // a break, then silence
    ShortRequest request(channel, 0xB4, 0x4B, 2, 1, probe, 0x01, {});
    EXPECT_THROW(request.GetResponse(), Varnok::TimeoutException);
    // 10 ms for the first attempt, 3000 ms for its break, 10 ms for the second attempt once the
    // resend has met silence. The count also proves that the probe ran, without which the zero
    // below would say nothing.
    EXPECT_EQ(probe.pauses.load(), 3);  // 10, 3000, 10
    EXPECT_EQ(probe.pausesWithLockFree.load(), 0);

    std::atomic<bool> freeAfter{false};
    // Again from another thread: the test's own thread could be granted a re-entrant lock that the
    // exchange had left held.
    std::thread([&] {
        if (channel.Locker().try_lock()) {
            freeAfter = true;
            channel.Locker().unlock();
        }
    }).join();
    EXPECT_TRUE(freeAfter.load());
}

TEST_F(IRFramesTest, SecretBodyBytesReachTheChannelAsRedactedFrameRanges) {
    const Bytes body{0x01, 0xA1, 0xA2, 0xA3, 0xA4, 0x02};
    ShortRequest request(channel, 0xB4, 0x4B, 1, 1, clock, 0x20, body);
    // Bytes 1 to 4 of the body are A1 to A4. A short body starts at frame offset 3, after start
    // byte, length and type, so the range arrives as offset 4, count 4.
    request.MarkSecret(1, 4);
    // Ten bytes from 5 reach past a body of six, so one byte is left, at frame offset 8. The sum
    // follows at 9.
    request.MarkSecret(5, 10);  // clipped to the body
    Answer({ShortReply(0x4B, 0xFF, {}), ShortReply(0x4B, 0x21, {})});
    request.GetResponse();

    ExtendedRequest extended(channel, 0xB4, 0x4B, 1, 1, clock, 0x20, body);
    // An extended body starts at offset 5, after a second length byte and the flags, which moves
    // the range to 6 and the sum to 11.
    extended.MarkSecret(1, 4);
    extended.MarkSecret(9, 1);  // past the body: nothing to hide
    Answer({ExtendedReply(0x4B, 0x00, 0x21, {})});
    extended.GetResponse();

    const auto redactions = channel.Redactions();
    ASSERT_EQ(redactions.size(), 3u);
    auto asPairs = [](const std::vector<RedactedRange>& ranges) {
        std::vector<std::pair<std::size_t, std::size_t>> pairs;
        for (const auto& r : ranges) pairs.emplace_back(r.Offset, r.Count);
        return pairs;
    };
    using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;
    // The sum that ends each frame is masked with its secrets: it would give them back.
    EXPECT_EQ(asPairs(redactions[0]), (Pairs{{4, 4}, {8, 1}, {9, 1}}));
    EXPECT_EQ(asPairs(redactions[1]), asPairs(redactions[0])) << "the resend after a break is masked too";
    EXPECT_EQ(asPairs(redactions[2]), (Pairs{{6, 4}, {11, 1}}));
    // The ranges go along with the frame and leave it unchanged: the channel still gets the real
    // bytes to send.
    const auto extendedFrame = channel.Writes()[2];
    EXPECT_EQ(Bytes(extendedFrame.begin() + 6, extendedFrame.begin() + 10), (Bytes{0xA1, 0xA2, 0xA3, 0xA4}));
}

// ------------------------------------------------ a peer on the in-memory pair
// Reads of the pair never wait: nothing yet is -1 or 0, not the end.

// A manual clock on which each poll pause lets the peer send the next piece
// of its answer, from a thread of its own.
class PeerClock : public ProbeClock {
public:
    PeerClock(ManualClock& inner, CrossOverRawCommunications& peer, std::deque<Bytes> pieces)
        : ProbeClock(inner), peer_(peer), pieces_(std::move(pieces)) {}
    std::size_t PiecesLeft() const { return pieces_.size(); }

    void Sleep(Varnok::Services::Milliseconds duration) override {
        inner_.Sleep(duration);
        // A 1 ms pause is a poll for more input; the 10 ms pause of the attempt brings no piece.
        // The inner clock has moved by then, so a piece arrives at the end of the pause.
        if (duration != Varnok::Services::Milliseconds(1) || pieces_.empty()) return;
        const Bytes piece = pieces_.front();
        pieces_.pop_front();
        // Joined at once, so the piece is in the channel when the pause returns and the number of
        // polls stays fixed. The join also keeps the piece, captured by reference, alive while the
        // thread uses it.
        std::thread([&] { peer_.Write(piece); }).join();
    }

private:
    CrossOverRawCommunications& peer_;
    std::deque<Bytes> pieces_;
};

TEST_F(IRFramesTest, APeerAnsweringFromAnotherThreadIsWaitedFor) {
    struct Case {
        const char* name;
        bool extended;
        Bytes reply;
    };
    const std::vector<Case> cases{
        {"short", false, ShortReply(0x4B, 0x02, {0x01, 0x02, 0x03})},
        {"extended, longer than 255", true, ExtendedReply(0x4B, 0x00, 0x03, Bytes(300, 0x5A))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Size of start byte and length field. The second piece ends one byte into the payload,
        // the last holds the final body byte and the sum: 4B 05 02, then 01 02, then 03 with the
        // sum in the short case.
        const std::size_t header = c.extended ? 3 : 2;
        // Noise, then the start byte with its length, then the payload in pieces.
        std::deque<Bytes> pieces{{0x00},
                                 Bytes(c.reply.begin(), c.reply.begin() + header + 1),
                                 Bytes(c.reply.begin() + header + 1, c.reply.end() - 2),
                                 Bytes(c.reply.end() - 2, c.reply.end())};
        CrossOverRawCommunications host;
        PeerClock peer(clock, host.CrossCommunications(), pieces);
        clock.ClearSleeps();
        const auto start = clock.NowMilliseconds();
        Bytes body;
        if (c.extended)
            body = ReadBody(*ExtendedRequest(host, 0xB4, 0x4B, 1, 1, peer, 0x01, {}).GetResponse());
        else
            body = ReadBody(*ShortRequest(host, 0xB4, 0x4B, 1, 1, peer, 0x01, {}).GetResponse());
        EXPECT_EQ(body, Bytes(c.reply.begin() + header + (c.extended ? 2 : 1), c.reply.end() - 1));
        EXPECT_EQ(peer.PiecesLeft(), 0u);
        // 10 for the attempt, then one poll for each of the four pieces: together the 14 ms
        // checked below.
        EXPECT_EQ(clock.Sleeps(), (std::vector<int64_t>{10, 1, 1, 1, 1}));
        EXPECT_EQ(clock.NowMilliseconds() - start, 14);
    }
}

TEST_F(IRFramesTest, APeerThatFallsSilentFailsWhenItsTimeHasPassedOnTheClock) {
    struct Case {
        const char* name;
        bool extended;
        Bytes answer;
        // Time beyond the first 10 ms pause, which the check at the end of the loop adds.
        int64_t limit;
        std::string error;
    };
    const std::string wrongStream =
        "Unexpected data stream encountered. Please ensure the correct com port is selected for the IR head";
    const std::vector<Case> cases{
        // Nothing heard at all is silence: a time-out, retried for every read
        // and request attempt (3 x (10 + 3 x limit)).
        {"short, no answer", false, {}, 3 * (10 + 3 * 20000) - 10, "<timeout>"},
        {"extended, no answer", true, {}, 3 * (10 + 3 * 2000) - 10, "<timeout>"},
        {"short, only noise", false, {0x00, 0x13}, 20000, wrongStream},
        {"short, payload stops",
         false,
         {0x4B, 0x05, 0x01},
         20000,
         "Unexpected serial port end of stream while reading Payload"},
        {"extended, payload stops",
         true,
         {0x4B, 0x05, 0x00, 0x00},
         2000,
         "Unexpected serial port end of stream while reading Payload"},
        {"short, no length after the start byte",
         false,
         {0x4B},
         0,
         "Unexpected serial port end of stream while reading Length"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CrossOverRawCommunications host;
        host.CrossCommunications().AddDataReceived([&](auto& device, const auto&) { device.Write(c.answer); });
        const auto start = clock.NowMilliseconds();
        const auto error =
            c.extended ? ErrorOf([&] { ExtendedRequest(host, 0xB4, 0x4B, 3, 3, clock, 0x01, {}).GetResponse(); })
                       : ErrorOf([&] { ShortRequest(host, 0xB4, 0x4B, 3, 3, clock, 0x01, {}).GetResponse(); });
        EXPECT_EQ(error, c.error);
        // For silence the total is 3 x (10 + 3 x 20000) = 180030 ms, or 18030 ms for extended
        // frames; the other cases stop after at most one limit, though three attempts of three
        // reads are allowed.
        EXPECT_EQ(clock.NowMilliseconds() - start, 10 + c.limit) << "not retried, and not given up early";
    }
}

TEST_F(IRFramesTest, ALateAnswerToAnEarlierRequestIsNotTakenForTheReply) {
    for (const bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "extended" : "short");
        auto reply = [extended](uint8_t value) {
            return extended ? ExtendedReply(0x4B, 0x00, 0x02, {value}) : ShortReply(0x4B, 0x02, {value});
        };
        CrossOverRawCommunications host;
        auto& device = host.CrossCommunications();
        // The answer to a request that timed out arrives after all, of the
        // same type as the next one's.
        device.Write(reply(0x11));
        // The peer answers each request with 22, behind the stale 11 already waiting. To read 22,
        // the exchange has to drop what is pending before it writes its request.
        device.AddDataReceived([&](auto& sender, const auto&) { sender.Write(reply(0x22)); });
        for (int exchange = 0; exchange < 2; ++exchange) {
            const auto response = extended ? ExtendedRequest(host, 0xB4, 0x4B, 1, 1, clock, 0x01, {}).GetResponse()
                                           : ShortRequest(host, 0xB4, 0x4B, 1, 1, clock, 0x01, {}).GetResponse();
            EXPECT_EQ(ReadBody(*response), Bytes{0x22});
        }
    }

    // Within one exchange the resend after a break keeps what the device
    // sent after the break.
    CrossOverRawCommunications host;
    int writes = 0;
    host.CrossCommunications().AddDataReceived([&](auto& sender, const auto&) {
        // The first write gets a break and the real answer together, the resend gets nothing. If
        // the input were dropped again before the resend, 33 would be lost and the exchange would
        // end without a reply.
        if (writes++ > 0) return;
        Bytes both = ShortReply(0x4B, 0xFF, {});
        const Bytes answer = ShortReply(0x4B, 0x02, {0x33});
        both.insert(both.end(), answer.begin(), answer.end());
        sender.Write(both);
    });
    EXPECT_EQ(ReadBody(*ShortRequest(host, 0xB4, 0x4B, 1, 1, clock, 0x01, {}).GetResponse()), Bytes{0x33});
    EXPECT_EQ(writes, 2);
}

}  // namespace
