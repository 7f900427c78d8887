// The serial packet session end to end against the simulated device: over the
// in-memory pair (with the wake-up through the serial channel) and once over
// a pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/io/LittleEndianStream.hpp"
#include "platform/PelagonTestBytes.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "platform/protocol/PelagonTable.hpp"
#include "platform/protocol/SerialPacketSession.hpp"
#include "sim/core/Pty.hpp"
#include "sim/platform/SimulatedPelagonDevice.hpp"
#include "sim/transport/TricklingLine.hpp"
#include "support/core/ManualClock.hpp"
#include "support/core/PeerDeadline.hpp"
#include "support/core/RecordingLog.hpp"
#include "transport/ConfiguredRawIRSerialCommunications.hpp"
#include "transport/CrossOverRawCommunications.hpp"

namespace {

using namespace Varnok;
using namespace Varnok::Pelagon;
using Varnok::Communication::CrossOverRawCommunications;
using Varnok::Ostrel::Communication::ConfiguredRawIRSerialCommunications;
using Varnok::Testing::Bytes;
using Varnok::Testing::SimulatedPelagonDevice;

// Puts a session and a simulated device at the two ends of an in-memory pair, with the session on
// a manual clock so that time-outs pass without real waiting. The device answers while the session
// is sending, so a reply is there as soon as Send returns.
class SerialSession : public ::testing::Test {
protected:
    SerialSession() {
        device.AttachTo(host->CrossCommunications());
        // 39 30 00 00 is 0x3039 low byte first, the 12345 the tests expect as DeviceId.
        device.SetValue(PelagonCoreKey::DeviceID.Value(), {0x39, 0x30, 0x00, 0x00});
    }
    // Gives null when no usable reply comes and throws TimeoutException when one starts but is not
    // completed, so callers test the pointer before using it.
    std::shared_ptr<PelagonPacket> Exchange(PelagonPacketBuilder& builder) {
        session->Send(builder);
        return session->Receive();
    }
    static void AddIdentity(PelagonPacketBuilder& builder) {
        builder.Parameters.Add(PelagonCoreKey::ProductCode).Add(PelagonCoreKey::DeviceID);
    }

    Testing::ManualClock clock;
    std::shared_ptr<Testing::RecordingLog> log = std::make_shared<Testing::RecordingLog>();
    std::shared_ptr<CrossOverRawCommunications> host = std::make_shared<CrossOverRawCommunications>();
    SimulatedPelagonDevice device;
    // Declared last because its initializer uses host, log and clock, and so that it is destroyed
    // before them.
    std::unique_ptr<SerialPacketSession> session = std::make_unique<SerialPacketSession>(host, log, clock);
};

TEST_F(SerialSession, WakesTheDeviceThroughTheChannelAndReadsItsIdentity) {
    device.SetAsleep(true);
    // The fixture's session writes to the bare pair, where nothing sends a wake-up, so it is
    // replaced by one over this channel.
    auto channel = std::make_shared<ConfiguredRawIRSerialCommunications>(host, nullptr, clock);
    channel->SetWakeupSender(std::make_shared<PelagonWakeUpSender>(clock));
    channel->SetWakeupDelay(250);
    session = std::make_unique<SerialPacketSession>(channel, log, clock);

    PelagonPacketBuilder builder;
    AddIdentity(builder);
    const auto reply = Exchange(builder);
    ASSERT_TRUE(reply);
    EXPECT_EQ(device.WakeupCount(), 1);
    EXPECT_EQ(reply->ProductCode(), 0x700u);
    EXPECT_EQ(reply->DeviceId, "12345");
    EXPECT_TRUE(reply->IsAcknowledge());
    EXPECT_EQ(reply->Technology(), Devices::Model::DeviceTechnology::Pelagon);
    // A5 0F and the length word 0xA00C open the frame: twelve bytes follow, keys 4 and 5 with
    // length 0 each and then the CRC-32.
    EXPECT_EQ(log->DebugLines().front(), "Serial Request (Raw): A5 0F 0C A0 04 00 00 00 05 00 00 00 0B 6D 74 45");
}

TEST_F(SerialSession, WakeupAnswersOtherThanTypeTwoOrNoneFail) {
    PelagonWakeUpSender sender(clock);
    EXPECT_TRUE(sender.Wakeup(*host));
    device.SetWakeupAnswer(0);
    EXPECT_FALSE(sender.Wakeup(*host));
    device.SetWakeupAnswer(std::nullopt);
    EXPECT_FALSE(sender.Wakeup(*host));
}

TEST_F(SerialSession, WritesAreAcknowledgedAndFaultyRepliesGiveNone) {
    PelagonPacketBuilder write;
    write.Parameters.Add(PelagonCoreKey::OperatingMode, uint16_t{3});
    const auto ack = Exchange(write);
    ASSERT_TRUE(ack);
    const auto status = ack->Parameters.GetKeyAcknowledge(PelagonCoreKey::OperatingMode.Value());
    ASSERT_TRUE(status);
    EXPECT_EQ(status->Status, 0);
    EXPECT_EQ(device.Value(PelagonCoreKey::OperatingMode.Value()), (Bytes{3, 0}));

    PelagonPacketBuilder builder;
    AddIdentity(builder);
    device.FailNext(SimulatedPelagonDevice::Fault::BadCrc);
    // A whole frame with a bad CRC gives null, not an exception.
    EXPECT_EQ(Exchange(builder), nullptr);
    // A cut frame on a channel that then stays silent is a time-out, not a hang.
    device.FailNext(SimulatedPelagonDevice::Fault::CutFrame);
    EXPECT_THROW(Exchange(builder), TimeoutException);
    // Clears what is left of the cut frame, so that the next exchange starts on an empty line.
    host->DiscardInput();
    device.FailNext(SimulatedPelagonDevice::Fault::Silent);
    // With no sync byte at all the search ends in null; the time-out exception is for a frame that
    // has begun. The fault applies to one answer, as the exchange after it shows.
    EXPECT_EQ(Exchange(builder), nullptr);
    EXPECT_TRUE(Exchange(builder));
}

TEST_F(SerialSession, ReceiveSkipsNoiseAndRefusesAnUnknownOrderByte) {
    const Bytes frame = Testing::WithCrc32({0xA5, 0x0F, 0x0C, 0xA0, 0x04, 0x00, 0x04, 0x00, 0x00, 0x07, 0x00, 0x00});
    // The test plays the peer itself from here on, so the device must not take part.
    device.Detach();
    Bytes noisy{0x00, 0x00};
    noisy.insert(noisy.end(), frame.begin(), frame.end());
    host->CrossCommunications().Write(noisy);
    const auto packet = session->Receive();
    ASSERT_TRUE(packet);
    EXPECT_EQ(packet->ProductCode(), 0x700u);

    // The byte after A5 gives the byte order, and 55 names none. Receive gives up at that point,
    // and the ReadByte below also empties the line for the next step.
    host->CrossCommunications().Write(Bytes{0xA5, 0x55, 0x01});
    EXPECT_EQ(session->Receive(), nullptr);
    EXPECT_EQ(host->ReadByte(), 0x01);  // nothing read past the order byte

    // 0xB008 is a length of 8 with 0xB in the top four bits, where a CRC-32 frame has 0xA. This
    // throws, while an unknown order byte gives null.
    host->CrossCommunications().Write(Bytes{0xA5, 0x0F, 0x08, 0xB0});
    EXPECT_THROW(session->Receive(), Exception);
}

TEST_F(SerialSession, TablesAreReadAndWritten) {
    Bytes screens(32);
    for (uint8_t i = 0; i < 32; ++i) screens[i] = i;
    device.SetTable(5, 1, 32, 1, screens);
    PelagonPacketBuilder read;
    // The request is the block header without the cell type: table 5, from row 0 to row 31 in
    // column 0. The type comes back with the response.
    read.Parameters.Add(PelagonExtendedKey::TableReadCommand, Bytes{5, 0, 0, 31, 0});
    const auto reply = Exchange(read);
    ASSERT_TRUE(reply);
    const auto block = reply->Parameters[PelagonExtendedKey::TableReadResponse];
    ASSERT_TRUE(block);
    // The cells are read with the reply's own stream factory, so they follow the byte order of its
    // frame.
    const PelagonTable table(*block, reply->FramingPacket->StreamWrapper());
    ASSERT_EQ(table.Entries.size(), 32u);
    EXPECT_EQ(table.Entries[7]->Row(), 7);
    EXPECT_EQ(table.Entries[7]->Data()->ReadByte(), 7);

    PelagonTable write(1, IO::StreamFactory(&IO::LittleEndianStream::Create));
    write.TableId = 5;
    // One row and, with the columns left unset, one cell, matching the single value written below.
    write.StartRow = write.EndRow = 3;
    PelagonPacketBuilder program;
    // The builder runs the lambda to get the value. It holds the table by reference, so the table
    // has to outlive that call.
    program.Parameters.Add(PelagonExtendedKey::TableWriteResponse.Value(), [&write](IO::StreamBase& s) {
        write.WriteTableDataToStream(s, {TableValue(uint8_t{0x2A})});
    });
    const auto ack = Exchange(program);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->Parameters.GetKeyAcknowledge(PelagonExtendedKey::TableWriteResponse.Value())->Status, 0);
    EXPECT_EQ(device.TableCell(5, 3, 0), Bytes{0x2A});
}

// The values of one key in the reply, raw.
std::vector<Bytes> ValuesOf(const PelagonPacket& reply, uint16_t key) {
    std::vector<Bytes> values;
    // Walks the list, because the indexer gives null for a key that is there more than once. The
    // rewind makes the result the same whether or not a value was read before.
    for (const auto& p : reply.Parameters) {
        if (p->KeyValue != key) continue;
        p->Data->SeekToBeginning();
        values.push_back(p->Data->Read(p->Length));
    }
    return values;
}

TEST_F(SerialSession, AKeyAnswersEachOfItsValuesAndAskedSubKeysOnly) {
    const uint16_t temperature = PelagonCoreKey::Temperature.Value();
    const uint16_t mbus = PelagonExtendedKey::MbusReport.Value();
    // Temperature is stored twice with another key between. The report holds sub-keys 1, 7 and 8
    // of one byte each, and the request below asks for two of them, so sub-key 7 must be left out.
    device.Load({{temperature, {0x01, 0x01, 0x00}},
                 {mbus, {0x01, 0x01, 0x05, 0x07, 0x01, 0x04, 0x08, 0x01, 0x01}},
                 {temperature, {0x01, 0x01, 0x01}}});
    device.AnswerAskedSubKeys(mbus);
    PelagonPacketBuilder read;
    read.Parameters.Add(PelagonCoreKey::Temperature);
    read.Parameters.AddSubKey(
        mbus, [](PelagonSubKeyValueBuilder& s) { s.Add(MbusReportSubKey::LinkState).Add(MbusReportSubKey::LinkType); });
    auto reply = Exchange(read);
    ASSERT_TRUE(reply);
    EXPECT_EQ(ValuesOf(*reply, temperature), (std::vector<Bytes>{{0x01, 0x01, 0x00}, {0x01, 0x01, 0x01}}));
    // In stored order; a read is no write.
    EXPECT_EQ(ValuesOf(*reply, mbus), (std::vector<Bytes>{{0x01, 0x01, 0x05, 0x08, 0x01, 0x01}}));
    EXPECT_FALSE(reply->Parameters.GetKeyAcknowledge(mbus));
    EXPECT_EQ(device.Values(mbus).size(), 1u);

    // A write leaves the key its one value.
    PelagonPacketBuilder write;
    write.Parameters.Add(PelagonCoreKey::Temperature, Bytes{0x01, 0x01, 0x02});
    ASSERT_TRUE(Exchange(write));
    EXPECT_EQ(device.Values(temperature), (std::vector<Bytes>{{0x01, 0x01, 0x02}}));
}

TEST_F(SerialSession, ADeviceSilentAfterItsFramesAnswersNothingMore) {
    PelagonPacketBuilder builder;
    AddIdentity(builder);
    PelagonWakeUpSender sender(clock);
    // Two frames are answered, with a wake-up in between that does not use up the count. After
    // that the device answers neither frames nor wake-ups, but it still records what it gets:
    // Requests holds the four frames and no wake-up.
    device.SetSilentAfter(2);
    EXPECT_TRUE(Exchange(builder));
    EXPECT_TRUE(sender.Wakeup(*host));  // bursts are not counted
    EXPECT_TRUE(Exchange(builder));
    EXPECT_EQ(Exchange(builder), nullptr);
    EXPECT_FALSE(sender.Wakeup(*host));
    EXPECT_EQ(Exchange(builder), nullptr);
    EXPECT_EQ(device.Requests().size(), 4u);
    device.SetSilentAfter(std::nullopt);
    EXPECT_TRUE(Exchange(builder));
}

TEST_F(SerialSession, TheFirmwarePasswordNeverReachesTheLogs) {
    PelagonPacketBuilder start;
    start.Parameters.AddSubKey(PelagonCoreKey::FirmwareUpdateStart.Value(), [](PelagonSubKeyValueBuilder& b) {
        b.Add(FirmwareUpdateStartSubKey::ProductID, uint16_t{0x0700}).Add(FirmwareUpdateStartSubKey::Password, "s3cr");
    });
    session->Send(start);
    const auto line = log->DebugLines().back();
    EXPECT_EQ(line.find("73 33 63 72"), std::string::npos) << line;
    // The password is sub-key 1 with length 5, four letters and the closing zero, hence five
    // masked bytes. Its identifier and length stay readable.
    EXPECT_NE(line.find("01 05 ** ** ** ** **"), std::string::npos) << line;
}

// A CRC over known bytes gives hidden ones back: a frame that hides any hides its CRC too,
// in the session's line and in the channel's block log alike.
TEST_F(SerialSession, AFrameWithMaskedBytesMasksItsCrc) {
    struct Case {
        const char* name;
        std::function<void(PelagonPacketBuilder&)> fill;
        const char* secret;
    };
    const Case cases[] = {
        {"the firmware password",
         [](PelagonPacketBuilder& b) {
             b.Parameters.AddSubKey(PelagonCoreKey::FirmwareUpdateStart.Value(), [](PelagonSubKeyValueBuilder& s) {
                 s.Add(FirmwareUpdateStartSubKey::ProductID, uint16_t{0x0700})
                     .Add(FirmwareUpdateStartSubKey::Password, "s3cr");
             });
         },
         "73 33 63 72"},
        {"the confirmation code of a totalizer zero",
         [](PelagonPacketBuilder& b) {
             b.Parameters.AddSubKey(PelagonExtendedKey::QuorinActionCommand.Value(), [](PelagonSubKeyValueBuilder& s) {
                 s.Add(QuorinActionCommandSubKey::ClearTotalizer, Bytes{0x4E, 0x61, 0xBC, 0x00, 0x00});
             });
         },
         "4E 61 BC 00"},
        {"the confirmation code of an alarm clear",
         [](PelagonPacketBuilder& b) {
             b.Parameters.AddSubKey(PelagonExtendedKey::QuorinActionCommand.Value(), [](PelagonSubKeyValueBuilder& s) {
                 s.Add(QuorinActionCommandSubKey::ClearAlarmStatus, Bytes{0x4E, 0x61, 0xBC, 0x00, 0x00});
             });
         },
         "4E 61 BC 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log for each case, so the count below starts at zero. The channel gets the log
        // too, because it writes the second of the two lines.
        log = std::make_shared<Testing::RecordingLog>();
        auto channel = std::make_shared<ConfiguredRawIRSerialCommunications>(host, log, clock);
        session = std::make_unique<SerialPacketSession>(channel, log, clock);
        PelagonPacketBuilder builder;
        c.fill(builder);
        session->Send(builder);
        int masked = 0;
        for (const auto& line : log->DebugLines()) {
            EXPECT_EQ(line.find(c.secret), std::string::npos) << line;
            if (line.find("**") == std::string::npos) continue;
            ++masked;
            // The last eleven characters are the four CRC bytes, each as two signs and joined by
            // blanks.
            EXPECT_EQ(line.substr(line.size() - 11), "** ** ** **") << line;
        }
        // The count also shows that both lines were written; the checks inside the loop alone
        // would pass with an empty log.
        EXPECT_EQ(masked, 2) << "the session's line and the block log";
    }
}

TEST_F(SerialSession, PushModeRaisesOnlyValidPackets) {
    std::vector<std::shared_ptr<PelagonPacket>> seen;
    const auto token =
        session->AddPacketReceived([&](IPacketSession&, const PacketReceivedEventArgs& e) { seen.push_back(e.Value); });
    PelagonPacketBuilder builder;
    AddIdentity(builder);
    // With a handler attached, the answer is raised during Send, so nothing calls Receive here.
    // The frame with the bad CRC is dropped without a call to the handler.
    session->Send(builder);
    device.FailNext(SimulatedPelagonDevice::Fault::BadCrc);
    session->Send(builder);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]->ProductCode(), 0x700u);
    session->RemovePacketReceived(token);
    session->Send(builder);
    EXPECT_EQ(seen.size(), 1u);
}

// Keeps a copy of every handler, as a carrier does that copied its list just
// before a removal and is still delivering.
struct KeptHandlerChannel final : Communication::IRawCommunications {
    std::string Address() const override { return "kept"; }
    Varnok::Locker& Locker() override { return locker; }
    int32_t ReadByte() override { return -1; }
    int32_t Read(std::span<uint8_t>, std::size_t, std::size_t) override { return 0; }
    void Write(std::span<const uint8_t>, std::span<const Communication::RedactedRange>) override {}
    Communication::EventToken AddDataReceived(Communication::DataReceivedHandler handler) override {
        kept.push_back(std::move(handler));
        return kept.size();
    }
    // Does nothing on purpose, so that the handler can still be run after the session has taken it
    // back.
    void RemoveDataReceived(Communication::EventToken) override {}
    Communication::EventToken AddConnectionClosed(Communication::ConnectionClosedHandler) override { return 0; }
    void RemoveConnectionClosed(Communication::EventToken) override {}
    void Dispose() override {}

    Varnok::Locker locker;
    std::vector<Communication::DataReceivedHandler> kept;
};

// Four bytes from a peer that start like a frame but name no integrity kind.
const Bytes NoIntegrityKind{0xA5, 0x0F, 0x05, 0x30};
// Eight bytes follow the length word 0xA008, the key 4 without a value and the CRC-32, which makes
// 12 bytes in all.
const Bytes ValidFrame = Testing::WithCrc32({0xA5, 0x0F, 0x08, 0xA0, 0x04, 0x00, 0x00, 0x00});

TEST_F(SerialSession, PushModeDropsAFrameThatRaisesAndFindsTheNextOne) {
    Bytes together = NoIntegrityKind;
    together.insert(together.end(), ValidFrame.begin(), ValidFrame.end());
    // The two frames come once in one block and once in two. In one block the exception must not
    // take the rest of the block with it; in both cases it must not reach the writer, whose call
    // runs the handlers.
    for (const auto& blocks : std::vector<std::vector<Bytes>>{{together}, {NoIntegrityKind, ValidFrame}}) {
        SerialPacketSession listener(host, log, clock);
        std::size_t seen = 0;
        listener.AddPacketReceived([&](IPacketSession&, const PacketReceivedEventArgs&) { ++seen; });
        for (const auto& block : blocks) EXPECT_NO_THROW(host->CrossCommunications().Write(block));
        EXPECT_EQ(seen, 1u) << blocks.size() << " block(s)";
    }
}

TEST_F(SerialSession, AHandlerStillRunningAfterRemovalTouchesNothingFreed) {
    // The last handler removed while its block is being scanned.
    Bytes twoFrames = ValidFrame;
    twoFrames.insert(twoFrames.end(), ValidFrame.begin(), ValidFrame.end());
    std::size_t seen = 0;
    PacketToken token = 0;
    token = session->AddPacketReceived([&](IPacketSession& sender, const PacketReceivedEventArgs&) {
        ++seen;
        // The second frame of the same block is already in hand here and must not be raised any
        // more.
        sender.RemovePacketReceived(token);
    });
    host->CrossCommunications().Write(twoFrames);
    EXPECT_EQ(seen, 1u);

    // A carrier that copied the channel handler before it was removed runs it
    // after the session is gone.
    auto channel = std::make_shared<KeptHandlerChannel>();
    auto listener = std::make_unique<SerialPacketSession>(channel, log, clock);
    listener->AddPacketReceived([&](IPacketSession&, const PacketReceivedEventArgs&) { ++seen; });
    listener.reset();
    // The session took its handler back when it was destroyed, and the channel kept it. Running it
    // now must neither touch the freed session nor raise the packet, so seen stays at 1.
    ASSERT_EQ(channel->kept.size(), 1u);
    channel->kept[0](*channel, Communication::DataReceivedEventArgs{ValidFrame});
    EXPECT_EQ(seen, 1u);
}

// A handler disposes and lets go of its session while the same packet is
// still being raised: the handlers after it in that raise are not given it.
TEST_F(SerialSession, AHandlerAfterOneThatDisposedTheSessionIsNotGivenIt) {
    auto pair = std::make_shared<CrossOverRawCommunications>();
    auto listener = std::make_unique<SerialPacketSession>(pair, log, clock);
    std::size_t later = 0;
    listener->AddPacketReceived([&](IPacketSession& sender, const PacketReceivedEventArgs&) {
        sender.Dispose();
        // Destroys the session inside its own raise; sender must not be used after it.
        listener.reset();
    });
    listener->AddPacketReceived([&](IPacketSession&, const PacketReceivedEventArgs&) { ++later; });
    pair->CrossCommunications().Write(ValidFrame);
    EXPECT_FALSE(listener);
    EXPECT_EQ(later, 0u);
}

TEST_F(SerialSession, PushModeGivesUpANoiseHeaderShortOfItsBytesAfterThePauseOfItsByteGap) {
    // Well-formed long lengths, 4095 and 64, that the valid frame behind runs into.
    for (const Bytes& noise : {Bytes{0xA5, 0x0F, 0xFF, 0xAF}, Bytes{0xA5, 0x0F, 0x40, 0xA0}}) {
        SCOPED_TRACE(noise[2]);
        SerialPacketSession listener(host, log, clock);
        std::size_t seen = 0;
        listener.AddPacketReceived([&](IPacketSession&, const PacketReceivedEventArgs&) { ++seen; });
        Bytes block = noise;
        block.insert(block.end(), ValidFrame.begin(), ValidFrame.end());
        // The valid frame is 12 bytes, fewer than the noise header asks for, so it is held back as
        // part of that frame.
        host->CrossCommunications().Write(block);
        EXPECT_EQ(seen, 0u) << "the frame may still be the noise header's bytes";
        // Just past the gap. The next block then makes the session give up the noise header and
        // search again behind it, which finds the held frame and the new one, 2 in all.
        clock.Advance(SerialPacketSession::ByteGap.count() + 1);
        host->CrossCommunications().Write(ValidFrame);
        EXPECT_EQ(seen, 2u);
    }
}

TEST_F(SerialSession, AReplyMustBeWholeWithinItsWindowHoweverItTrickles) {
    // The longest length word: L = 4095 bytes of payload and CRC after it.
    Bytes longest{0xA5, 0x0F, 0xFF, 0xAF};
    // The zeros do not form a valid CRC, so this reply shows just whether all bytes are taken; the
    // packet itself is not checked.
    longest.resize(4 + 4095, 0x00);
    enum class Outcome { Whole, Refused, None };
    struct Case {
        const char* name;
        Bytes reply;
        int64_t perByte;
        Outcome outcome;
    };
    // The limit holds for the whole reply and not for each gap. The 12 bytes of the short one take
    // 1.2 s at 100 ms but 6 s at 500 ms. The longest has 4099 bytes, 4.1 s at 1 ms and 12.3 s at 3
    // ms, and is allowed more time for its length.
    const std::vector<Case> cases{
        {"a short reply at a byte every 100 ms", ValidFrame, 100, Outcome::Whole},
        {"a short reply at a byte every 500 ms", ValidFrame, 500, Outcome::Refused},
        {"a short reply at a byte every 1.9 s", ValidFrame, 1900, Outcome::Refused},
        {"a sync byte only after the search", ValidFrame, 14900, Outcome::None},
        {"the longest reply at the line speed of 9600 baud", longest, 1, Outcome::Whole},
        {"the longest reply at a byte every 3 ms", longest, 3, Outcome::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto channel = std::make_shared<Testing::TricklingLine>(clock, c.reply, std::chrono::milliseconds(c.perByte));
        SerialPacketSession reader(channel, log, clock);
        const auto started = clock.Now();
        switch (c.outcome) {
            case Outcome::Whole:
                EXPECT_NO_THROW(reader.Receive());
                EXPECT_EQ(channel->Taken(), c.reply.size());
                break;
            case Outcome::Refused: {
                EXPECT_THROW(reader.Receive(), TimeoutException);
                EXPECT_LT(channel->Taken(), c.reply.size());
                // From the sync byte on: the window and the line time of the reply.
                const auto allowed = std::chrono::milliseconds(c.perByte) + SerialPacketSession::ReplyWindow +
                                     SerialPacketSession::ByteTime * static_cast<int64_t>(c.reply.size() - 4);
                // perByte covers the wait for the sync byte. The four bytes up to the length word
                // are left out of the line time, so ValidFrame is granted 8 bytes of it and the
                // longest reply 4095.
                EXPECT_LE(clock.Now() - started, allowed);
                break;
            }
            case Outcome::None:
                EXPECT_EQ(reader.Receive(), nullptr);
                EXPECT_LE(clock.Now() - started, SerialPacketSession::SyncSearch);
                break;
        }
    }
}

TEST_F(SerialSession, ASessionDestroyedWhileItsHandlerRunsOutlivesTheRun) {
    // The handler runs on the thread that delivers the block and touches the
    // session it is given after the session's owner has let it go.
    auto pair = std::make_shared<CrossOverRawCommunications>();
    auto listener = std::make_unique<SerialPacketSession>(pair, log, clock);
    std::mutex mutex;
    std::condition_variable changed;
    // entered, disposing and released pass between the two threads under mutex. disposedSeen
    // belongs to the handler's thread until the join, after which it is read without the lock.
    bool entered = false;
    bool disposing = false;
    bool released = false;
    bool disposedSeen = false;
    listener->AddPacketReceived([&](IPacketSession& sender, const PacketReceivedEventArgs&) {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        // Waits until the owner is about to let go, with a limit so that a failure ends the test
        // instead of hanging it.
        changed.wait_for(lock, Testing::PeerDeadline, [&] { return disposing; });
        // Without waiting for this run the owner is done at once; with it,
        // the owner waits while this sends until the session refuses.
        const auto until = std::chrono::steady_clock::now() + Testing::PeerDeadline;
        for (;;) {
            // Read ahead of the send, so that one send is still tried after the owner was done
            // before the loop ends.
            const bool gone = released;
            // Send runs without the lock; the owner needs it to set released.
            lock.unlock();
            try {
                PelagonPacketBuilder builder;
                sender.Send(builder);
            } catch (const ObjectDisposedException&) {
                disposedSeen = true;
            }
            lock.lock();
            if (disposedSeen || gone || std::chrono::steady_clock::now() > until) break;
            changed.wait_for(lock, std::chrono::milliseconds(1), [&] { return released; });
        }
    });
    std::thread carrier([&] { pair->CrossCommunications().Write(ValidFrame); });
    {
        std::unique_lock lock(mutex);
        // The owner must not let go until the handler is running, or there would be no run to
        // outlive.
        changed.wait(lock, [&] { return entered; });
        disposing = true;
    }
    changed.notify_all();
    // Has to wait for the running handler, whose sends meanwhile begin to throw
    // ObjectDisposedException.
    listener.reset();
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    carrier.join();
    EXPECT_TRUE(disposedSeen);
}

TEST(SerialSessionOverPty, ReadsTheIdentityThroughTheSerialPort) {
    Testing::Pty pty;
    Testing::ManualClock clock;
    // The pseudo-terminal needs real time while the time-outs run on the manual clock, so the
    // clock is held back for this long to let the answer arrive.
    clock.SetRealGrace(Testing::PeerDeadline);
    SimulatedPelagonDevice device;
    device.SetAsleep(true);
    device.SetValue(PelagonCoreKey::DeviceID.Value(), {0x39, 0x30, 0x00, 0x00});
    device.Serve(pty);
    auto channel = std::make_shared<ConfiguredRawIRSerialCommunications>(
        pty.SlaveName(), 9600, Communication::Serial::Parity::None, 8, Communication::Serial::StopBits::One, false,
        nullptr, clock);
    channel->SetWakeupSender(std::make_shared<PelagonWakeUpSender>(clock));
    channel->SetWakeupDelay(250);
    SerialPacketSession session(channel, nullptr, clock);
    PelagonPacketBuilder builder;
    builder.Parameters.Add(PelagonCoreKey::ProductCode).Add(PelagonCoreKey::DeviceID);
    session.Send(builder);
    const auto reply = session.Receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->DeviceId, "12345");
    EXPECT_EQ(device.WakeupCount(), 1);
    session.Dispose();
    device.Detach();
}

TEST(SerialSessionOverPty, PushModeDeliversAFrameBehindANoiseHeaderAfterThePauseWithNothingAfterIt) {
    Testing::Pty pty;
    Testing::ManualClock clock;
    // The port's wait for the pause passes on the clock once the line has been quiet for this long.
    clock.SetRealGrace(50);
    auto channel = std::make_shared<ConfiguredRawIRSerialCommunications>(
        pty.SlaveName(), 9600, Communication::Serial::Parity::None, 8, Communication::Serial::StopBits::One, false,
        nullptr, clock);
    SerialPacketSession session(channel, nullptr, clock);
    std::mutex mutex;
    std::condition_variable delivered;
    std::size_t seen = 0;
    // The port delivers on a thread of its own, so the count is guarded and the test waits to be
    // told.
    session.AddPacketReceived([&](IPacketSession&, const PacketReceivedEventArgs&) {
        std::lock_guard lock(mutex);
        ++seen;
        delivered.notify_all();
    });
    // A well-formed length of 64 that the valid frame behind runs into.
    Bytes block{0xA5, 0x0F, 0x40, 0xA0};
    block.insert(block.end(), ValidFrame.begin(), ValidFrame.end());
    // These 16 bytes are all that is sent. No later block sets off a new search, as one does in
    // the test over the pair, so the pause itself has to.
    pty.Write(block);
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(delivered.wait_for(lock, std::chrono::seconds(20), [&] { return seen > 0; }));
        EXPECT_EQ(seen, 1u);
    }
    // Needed here: mutex, delivered and seen are declared after the session and would be destroyed
    // before it, while its handler uses them.
    session.Dispose();
}

}  // namespace
