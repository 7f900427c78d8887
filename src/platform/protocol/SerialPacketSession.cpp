/*
 * Carries packets over a raw byte channel in two ways. Pulled, a receive call searches for the
 * sync byte and reads one reply under a deadline; pushed, the channel's data event feeds a scanner
 * that raises valid frames to subscribers. Push state lives in shared objects, so a callback still
 * running on the channel's thread keeps what it uses after a removal or disposal. Disposal
 * therefore cuts handlers off from the session first, then ends the listening, and closes the
 * channel last. A separate sender wakes a device with a burst and checks its reply.
 */
#include "platform/protocol/SerialPacketSession.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <exception>

#include "core/Exceptions.hpp"
#include "core/io/MemoryStream.hpp"
#include "core/services/NoLog.hpp"
#include "platform/protocol/PelagonFrameCodec.hpp"
#include "platform/protocol/PelagonFramingPacket.hpp"
#include "transport/BlockLog.hpp"
#include "transport/CancellableChannel.hpp"
#include "transport/ExtendedIRResponse.hpp"
#include "transport/ExtendedIRResponseReader.hpp"
#include "transport/IRReplyReading.hpp"

namespace Varnok::Pelagon {

// The frame's own Redacted list decides what is masked; received frames are passed with an empty
// one.
std::string RawFrameText(const BuiltFrame& frame, char separator) {
    return Varnok::Communication::BlockLog::MaskedHex(frame.Bytes, frame.Redacted, separator);
}

namespace IRawCommunicationsExtensions {

bool ReadUntil(Communication::IRawCommunications& coms, uint8_t value, Services::Milliseconds timeout,
               Services::IClock& clock) {
    using Communication::Requests::detail::SearchStartByte;
    return SearchStartByte(coms, value, clock, timeout) == Communication::Requests::detail::StartByteSearch::Found;
}

std::vector<uint8_t> Read(Communication::IRawCommunications& coms, std::size_t length, Services::IClock& clock,
                          Services::Milliseconds timeout) {
    std::vector<uint8_t> buffer;
    buffer.reserve(length);
    // Bytes already taken from the channel are lost with the buffer on a time-out, so the same
    // read cannot be resumed.
    if (!Communication::Requests::detail::ReadExactly(coms, buffer, length, clock, timeout)) throw TimeoutException();
    return buffer;
}

}  // namespace IRawCommunicationsExtensions

SerialPacketSession::SerialPacketSession(std::shared_ptr<Communication::IRawCommunications> coms)
    : SerialPacketSession(std::move(coms), std::make_shared<Services::NoLog>()) {}

// A null log becomes NoLog, so the other methods use it unchecked. Shared only stores the address
// of the session, which is still under construction here.
SerialPacketSession::SerialPacketSession(std::shared_ptr<Communication::IRawCommunications> coms,
                                         std::shared_ptr<Services::ILog> log, Services::IClock& clock)
    : coms_(std::move(coms)),
      shared_(std::make_shared<Shared>(log ? std::move(log) : std::make_shared<Services::NoLog>(), *this)),
      clock_(&clock) {
    if (!coms_) throw ArgumentNullException("coms");
}

// The scanner's callback captures this, so a Listening must stay at one address; it is created
// through make_shared and handed around by pointer.
SerialPacketSession::Listening::Listening(std::shared_ptr<Shared> shared, Services::IClock& clock)
    : shared(std::move(shared)),
      scanner([this](const std::shared_ptr<Communication::Scanning::FramingPacket>& f) { OnFrame(*this, f); }) {
    ScannedPelagonFrame::AddStrategiesTo(scanner);
    // A header cut short or made of noise must not hold back what comes after a pause.
    scanner.GiveUpPendingFrameAfter(clock, ByteGap);
}

SerialPacketSession::~SerialPacketSession() {
    try {
        Dispose();
    } catch (...) {
        // a destructor must not throw
    }
}

void SerialPacketSession::Send(const PelagonPacketBuilder& packet) {
    if (disposed_) throw ObjectDisposedException("SerialPacketSession");
    // Built once, so the logged bytes and the written ones are the same frame.
    const auto frame = packet.BuildFrame();
    shared_->log->Debug(fmt::format("Serial Request (Raw): {}", RawFrameText(frame, ' ')));
    coms_->Write(frame.Bytes, frame.Redacted);
}

std::shared_ptr<PelagonPacket> SerialPacketSession::Receive() {
    if (disposed_) throw ObjectDisposedException("SerialPacketSession");
    return ReceiveFrom(*coms_);
}

std::shared_ptr<PelagonPacket> SerialPacketSession::ReceiveUntilCancelled(const std::function<bool()>& cancelled) {
    if (disposed_) throw ObjectDisposedException("SerialPacketSession");
    // The view wraps the channel for this call only, so ReceiveFrom needs no cancelling logic of
    // its own.
    Communication::CancellableChannel view(*coms_, cancelled, *clock_);
    return ReceiveFrom(view);
}

// Reads in stages, since each tells how to read the next: the order byte selects the stream that
// decodes the length word, and that word gives the number of bytes still to come. A reply that
// makes no sense returns null, while one that arrives too slowly throws.
std::shared_ptr<PelagonPacket> SerialPacketSession::ReceiveFrom(Communication::IRawCommunications& coms) {
    using namespace IRawCommunicationsExtensions;
    if (!ReadUntil(coms, PelagonFrameCodec::Sync, SyncSearch, *clock_)) return nullptr;
    // One deadline for the whole reply, however the channel splits or trickles it.
    const auto stopwatch = Services::Stopwatch::StartNew(*clock_);
    // Each read gets what remains, not a fresh window: if the order byte took 500 ms, the length
    // word has 1500 ms left.
    const auto left = [&](Services::Milliseconds allowed) { return allowed - stopwatch.Elapsed(); };
    const uint8_t order = Read(coms, 1, *clock_, left(ReplyWindow))[0];
    const auto wrapper = PelagonFrameCodec::StreamFactoryFor(order);
    if (!wrapper) return nullptr;
    // These two bytes are already off the channel, so the frame is handed them up front.
    const uint8_t header[] = {PelagonFrameCodec::Sync, order};
    auto frame = std::make_shared<PelagonFramingPacket>(header, *wrapper);
    IO::MemoryStream lengthWord(Read(coms, 2, *clock_, left(ReplyWindow)), false);
    if (!frame->ReadLength(lengthWord)) return nullptr;
    const auto length = static_cast<std::size_t>(frame->Length);
    // Still counted from the sync byte: a length of 500 allows 2000 + 2 * 500 = 3000 ms in all, so
    // 600 ms already spent leave 2400 for this read.
    const auto allowed = ReplyWindow + ByteTime * static_cast<int64_t>(length);
    IO::MemoryStream rest(Read(coms, length, *clock_, left(allowed)), false);
    if (!frame->LoadFrom(rest)) return nullptr;
    return std::make_shared<PelagonPacket>(std::move(frame));
}

PacketToken SerialPacketSession::AddPacketReceived(PacketReceivedHandler handler) {
    // The session is looked up at each call: a handler before this one may have disposed it.
    const auto token = shared_->packetReceived.Add(
        [shared = std::weak_ptr<Shared>(shared_), handler = std::move(handler)](const PacketReceivedEventArgs& e) {
            // The lambda is stored inside Shared, so holding a strong pointer here would make
            // Shared own itself until the event is cleared.
            if (const auto held = shared.lock()) held->WithSender([&](IPacketSession& sender) { handler(sender, e); });
        });
    // Only the step from zero to one handler starts listening, and the handler is registered
    // before that, so the first frame already finds it. After disposal coms_ is null and no
    // listening starts.
    if (subscribers_++ == 0 && coms_) {
        listening_ = std::make_shared<Listening>(shared_, *clock_);
        // The carrier's notice of a pause gives up a frame it cut short, with no byte after it.
        const auto onData = [listening = listening_](Communication::IRawCommunications&,
                                                     const Communication::DataReceivedEventArgs& e) {
            listening->active.Use([&] {
                try {
                    listening->scanner.Process(e.Value);
                } catch (const std::exception& error) {
                    // Only a packet handler's error gets here; the channel's thread goes on.
                    listening->shared->log->Error("A packet handler failed.", error);
                } catch (...) {
                    listening->shared->log->Error("A packet handler failed.");
                }
            });
        };
        dataToken_ = coms_->AddDataReceivedWithPauses(onData, ByteGap);
    }
    return token;
}

void SerialPacketSession::RemovePacketReceived(PacketToken token) {
    shared_->packetReceived.Remove(token);
    // The test against zero keeps an extra call from wrapping the unsigned count.
    if (subscribers_ > 0 && --subscribers_ == 0) StopListening();
}

void SerialPacketSession::OnFrame(Listening& listening,
                                  const std::shared_ptr<Communication::Scanning::FramingPacket>& frame) {
    auto& shared = *listening.shared;
    const auto raw = std::static_pointer_cast<IO::MemoryStream>(frame->RawData())->ToArray();
    // Logged before the validity check, so rejected frames show up in the log too.
    shared.log->Debug(fmt::format("Serial Response (Raw) : {}", RawFrameText(BuiltFrame{raw, {}}, ' ')));
    // One block can hold several frames. If the handler of the first stops the listening, the gate
    // is closed and the remaining frames are dropped here.
    if (!frame->IsValid || !listening.active.IsOpen()) return;
    auto pelagon = std::dynamic_pointer_cast<PelagonFramingPacket>(frame);
    if (!pelagon) return;
    shared.packetReceived.Invoke(PacketReceivedEventArgs{std::make_shared<PelagonPacket>(std::move(pelagon))});
}

void SerialPacketSession::StopListening() {
    // Unhooked before the wait below, and while coms_ is still set. Both members are tested and
    // then reset, so a second call finds nothing to do.
    if (dataToken_ && coms_) coms_->RemoveDataReceived(*dataToken_);
    dataToken_.reset();
    // A run in flight on the carrier's thread ends before this returns.
    if (listening_) listening_->active.CloseAndWait();
    // Drops only the session's reference; a callback still running holds its own.
    listening_.reset();
}

void SerialPacketSession::Dispose() {
    // The exchange lets one caller through, even when two threads dispose at once.
    if (disposed_.exchange(true)) return;
    // A handler still running after the session is gone delivers to no one.
    shared_->Forget();
    StopListening();
    shared_->packetReceived.Clear();
    if (coms_) {
        try {
            coms_->Dispose();
        } catch (...) {
            // a channel that fails to close is gone all the same
        }
        coms_.reset();
    }
}

bool PelagonWakeUpSender::Wakeup(Communication::IRawCommunications& communications) {
    // Goes out as a single block of 1001 bytes.
    std::vector<uint8_t> burst(BurstZeros, 0x00);
    burst.push_back(BurstEnd);
    communications.Write(burst);
    try {
        Communication::Requests::ExtendedIRResponseReader reader(
            communications, ReplyHeader, Communication::Requests::ExtendedIRResponseReader::DefaultReadAttempts,
            *clock_);
        const Communication::Requests::ExtendedIRResponse reply(reader.ReadFrame());
        // A well-formed reply of another message type also counts as not awake.
        if (reply.MessageType() != AwakeMessageType) return false;
        clock_->Sleep(Services::Milliseconds(2));
        return true;
    } catch (const Exception&) {
        return false;
    }
}

}  // namespace Varnok::Pelagon
