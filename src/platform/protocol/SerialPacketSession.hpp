#pragma once
// The packet session over the infrared channel, and the wake-up of the
// newer platform's devices.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/Event.hpp"
#include "core/Gate.hpp"
#include "core/services/Clock.hpp"
#include "core/services/ILog.hpp"
#include "platform/protocol/IPacketSession.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/IWakeupSender.hpp"
#include "transport/PacketScanner.hpp"

namespace Varnok::Pelagon {

namespace IRawCommunicationsExtensions {
// Reads single bytes until one equals value or `timeout` has passed, each
// read waiting at most for what is left; whether the last byte read was
// value. A channel that has nothing yet (-1) is polled through the clock.
bool ReadUntil(Communication::IRawCommunications& coms, uint8_t value, Services::Milliseconds timeout,
               Services::IClock& clock = Services::SystemClock::Instance());
// Exactly `length` bytes, however the channel splits them. Bytes that have
// not all come within `timeout` in all, however many reads brought some, raise
// TimeoutException rather than hang.
std::vector<uint8_t> Read(Communication::IRawCommunications& coms, std::size_t length,
                          Services::IClock& clock = Services::SystemClock::Instance(),
                          Services::Milliseconds timeout = Services::Milliseconds(2000));
}  // namespace IRawCommunicationsExtensions

class SerialPacketSession final : public IPacketSession {
public:
    static constexpr Services::Milliseconds SyncSearch{2000};
    // The rest of a reply after its sync byte must come within the window and
    // the time its length takes on the line: about a millisecond a byte at
    // the head's 9600 baud, twice that allowed.
    static constexpr Services::Milliseconds ReplyWindow{2000};
    static constexpr Services::Milliseconds ByteTime{2};
    // In push mode a pause this long ends a frame still short of its bytes at
    // the next block: the reply window, which a frame's bytes never pause for.
    static constexpr Services::Milliseconds ByteGap = ReplyWindow;

    explicit SerialPacketSession(std::shared_ptr<Communication::IRawCommunications> coms);
    SerialPacketSession(std::shared_ptr<Communication::IRawCommunications> coms, std::shared_ptr<Services::ILog> log,
                        Services::IClock& clock = Services::SystemClock::Instance());
    ~SerialPacketSession() override;

    // Logs "Serial Request (Raw): ..." with secrets masked and writes the
    // frame in one write, marking the same bytes for the channel's block log.
    void Send(const PelagonPacketBuilder& packet) override;
    // None for no sync byte within 2000 ms, an unknown order byte, a failed
    // integrity check or a malformed payload. A channel time-out, a reply not
    // whole within ReplyWindow and ByteTime a byte of its length after its
    // sync byte (TimeoutException), and an unknown integrity kind are errors.
    std::shared_ptr<PelagonPacket> Receive() override;
    // A cancel is read between the reads, the sync search's among them.
    std::shared_ptr<PelagonPacket> ReceiveUntilCancelled(const std::function<bool()>& cancelled) override;

    // The first handler starts listening to the channel through a scanner;
    // the last one removed stops it. Only valid frames are raised.
    PacketToken AddPacketReceived(PacketReceivedHandler handler) override;
    void RemovePacketReceived(PacketToken token) override;

    // Stops listening and disposes the channel (its errors ignored); later calls do nothing.
    void Dispose() override;

private:
    // Shared with the channel's handler, which a carrier's thread may still be
    // running after it was removed, or after this session is gone.
    struct Shared {
        Shared(std::shared_ptr<Services::ILog> log, IPacketSession& sender) : log(std::move(log)), sender_(&sender) {}
        // Runs use(session) unless the session is disposed.
        template <class F>
        void WithSender(F&& use) {
            open_.Use([&] { use(*sender_); });
        }
        void Forget() { open_.Close(); }

        std::shared_ptr<Services::ILog> log;
        Event<const PacketReceivedEventArgs&> packetReceived;

    private:
        Varnok::Gate open_;
        IPacketSession* sender_;
    };
    // One listening spell: its scanner outlives a handler still inside it.
    struct Listening {
        Listening(std::shared_ptr<Shared> shared, Services::IClock& clock);

        std::shared_ptr<Shared> shared;
        Communication::Scanning::PacketScanner scanner;
        // A block is scanned only through it. Stopping closes it and waits for
        // the runs of other threads: the session and its clock outlive every
        // run. A run that stops the listening from inside itself is not waited for.
        Varnok::Gate active;
    };

    std::shared_ptr<PelagonPacket> ReceiveFrom(Communication::IRawCommunications& coms);
    static void OnFrame(Listening& listening, const std::shared_ptr<Communication::Scanning::FramingPacket>& frame);
    void StopListening();

    std::shared_ptr<Communication::IRawCommunications> coms_;
    std::shared_ptr<Shared> shared_;
    Services::IClock* clock_;
    std::shared_ptr<Listening> listening_;
    std::optional<Communication::EventToken> dataToken_;
    std::size_t subscribers_ = 0;
    std::atomic<bool> disposed_{false};
};

// 1000 zeros and 0x95; awake when the extended reply (0x4B) has message type 2.
class PelagonWakeUpSender final : public Communication::IWakeupSender {
public:
    static constexpr std::size_t BurstZeros = 1000;
    static constexpr uint8_t BurstEnd = 0x95;
    static constexpr uint8_t ReplyHeader = 0x4B;
    static constexpr uint8_t AwakeMessageType = 2;

    explicit PelagonWakeUpSender(Services::IClock& clock = Services::SystemClock::Instance()) : clock_(&clock) {}
    // An error writing the burst reaches the caller; any error reading or
    // checking the reply is false.
    bool Wakeup(Communication::IRawCommunications& communications) override;

private:
    Services::IClock* clock_;
};

}  // namespace Varnok::Pelagon
