#pragma once
// The packet session over the infrared channel, and the wake-up of the
// newer platform's devices.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <atomic>
#include "core/Event.hpp"
#include "core/services/Clock.hpp"
#include "core/services/ILog.hpp"
#include "platform/protocol/IPacketSession.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/IWakeupSender.hpp"
#include "transport/PacketScanner.hpp"

namespace Varnok::Pelagon {

namespace IRawCommunicationsExtensions {
// Reads single bytes until one equals value or `timeout` has passed (checked
// after each other byte); whether the last byte read was value. A channel that
// has nothing yet (-1) is polled through the clock.
bool ReadUntil(Communication::IRawCommunications& coms, uint8_t value, Services::Milliseconds timeout,
               Services::IClock& clock = Services::SystemClock::Instance());
// Exactly `length` bytes, however the channel splits them. A channel that
// gives nothing for `stall` raises TimeoutException rather than hang.
std::vector<uint8_t> Read(Communication::IRawCommunications& coms, std::size_t length,
                          Services::IClock& clock = Services::SystemClock::Instance(),
                          Services::Milliseconds stall = Services::Milliseconds(2000));
}  // namespace IRawCommunicationsExtensions

class SerialPacketSession final : public IPacketSession {
public:
    static constexpr Services::Milliseconds SyncSearch{2000};

    explicit SerialPacketSession(std::shared_ptr<Communication::IRawCommunications> coms);
    SerialPacketSession(std::shared_ptr<Communication::IRawCommunications> coms, std::shared_ptr<Services::ILog> log,
                        Services::IClock& clock = Services::SystemClock::Instance());
    ~SerialPacketSession() override;

    // Logs "Serial Request (Raw): ..." with secrets masked and writes the
    // frame in one write, marking the same bytes for the channel's block log.
    void Send(const PelagonPacketBuilder& packet) override;
    // None for no sync byte within 2000 ms, an unknown order byte, a failed
    // integrity check or a malformed payload. A channel time-out and an
    // unknown integrity kind are errors.
    std::shared_ptr<PelagonPacket> Receive() override;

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
        Shared(std::shared_ptr<Services::ILog> log, IPacketSession& sender) : log(std::move(log)), sender(&sender) {}
        std::shared_ptr<Services::ILog> log;
        IPacketSession* sender;
        Event<IPacketSession&, const PacketReceivedEventArgs&> packetReceived;
    };
    // One listening spell: its scanner outlives a handler still inside it.
    struct Listening {
        explicit Listening(std::shared_ptr<Shared> shared);
        std::shared_ptr<Shared> shared;
        std::atomic<bool> active{true};
        Communication::Scanning::PacketScanner scanner;
    };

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
