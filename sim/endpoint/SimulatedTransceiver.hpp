#pragma once
// The radio side of a transceiver, on the far end of an in-memory pair or a
// pty: it acknowledges C, R and T frames with 0xFE packets, answers
// keep-alives, answers T frames as the Zel endpoints in range would (through a
// responder, else from its table of endpoints), and plays a script of
// broadcasts heard.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "core/services/Clock.hpp"
#include "sim/transport/SimulatedCarrier.hpp"
#include "transport/CrossOverRawCommunications.hpp"

namespace Varnok::Testing {

class SimulatedTransceiver {
public:
    struct TCommand {
        uint32_t Serial;
        uint8_t Type;
        std::vector<uint8_t> Payload;
    };
    // The whole Zel radio frames to send back for one T frame (none: silence).
    using Responder = std::function<std::vector<std::vector<uint8_t>>(const TCommand&)>;
    // Sees every block the host writes and every block sent back.
    using Tap = std::function<void(std::span<const uint8_t> in, std::span<const uint8_t> out)>;

    // An endpoint in range, answering the detail requests it has a value for;
    // a request it has none for goes unanswered.
    struct Endpoint {
        uint32_t Serial = 0;
        // Its ten extended status bytes (reply 0x08 to request 0x23).
        std::optional<std::vector<uint8_t>> ExtendedStatus;
        // Major, minor, firmware type (reply 0x0D to request 0x31).
        std::optional<std::array<uint8_t, 3>> FirmwareVersion;
        // Latitude, longitude (reply 0x0E to request 0x32).
        std::optional<std::pair<double, double>> Position;
        // Its ten-byte mobile configuration (reply 0x29 to request 0x28).
        std::optional<std::vector<uint8_t>> MobileConfiguration;
        // Its interval history blocks, oldest first, each without its block
        // number (replies 0x09 to request 0x24, blocks 0 to the count asked).
        std::vector<std::vector<uint8_t>> IntervalHistory;
    };

    // Plays on `end` (the partner of the host's channel).
    explicit SimulatedTransceiver(Communication::CrossOverRawCommunications& end);
    // Not attached yet: Serve a pty (the host opens its slave as the radio port).
    SimulatedTransceiver() = default;
    ~SimulatedTransceiver();
    SimulatedTransceiver(const SimulatedTransceiver&) = delete;
    SimulatedTransceiver& operator=(const SimulatedTransceiver&) = delete;
    // baud 0: unpaced.
    void Serve(Pty& pty, uint32_t baud = 0) { carrier_.Serve(pty, baud); }
    // Stops listening and broadcasting; call it before the channel end goes away with its owner.
    void Detach();

    void SetResponder(Responder responder);
    void AddEndpoint(Endpoint endpoint);
    void SetTap(Tap tap);

    // The broadcasts the air carries, in the order they are heard.
    void SetBroadcasts(std::vector<std::vector<uint8_t>> frames);
    // Sends the whole script now.
    void PlayBroadcasts();
    // Sends the next frame of the script every period on the clock, round and
    // round, once the host has cleared both queues (a transceiver forwards
    // nothing before). The clock must outlive the transceiver or Detach.
    void StartBroadcasting(Services::IClock& clock, Services::Milliseconds period);
    // Broadcasts sent so far by StartBroadcasting.
    std::size_t BroadcastsPlayed() const;
    // The acknowledgement byte of following frames (0 Ok); -1 sends none.
    void SetAcknowledgement(int32_t response);
    // Sends bytes to the host as the air would.
    void Push(std::span<const uint8_t> bytes);

    // A Zel radio frame from source to the host.
    static std::vector<uint8_t> ZelFrame(uint32_t source, uint8_t type, std::span<const uint8_t> payload);
    // A Zel mobile broadcast (type 0x0B): two status bytes, then the current
    // and the midnight reading.
    static std::vector<uint8_t> ZelBroadcast(uint32_t serial, std::array<uint8_t, 2> status, uint32_t reading,
                                             uint32_t midnightReading, uint8_t rssi = 0x50);
    // A Vor broadcast (54 3D form, or 80 54 3D with rssi).
    static std::vector<uint8_t> VorFrame(uint32_t serial, uint8_t status, uint32_t reading, bool withRssi = false,
                                         uint16_t rssi = 0);

    std::vector<std::vector<uint8_t>> Received() const;
    int KeepAlives() const;

private:
    std::vector<uint8_t> OnData(std::span<const uint8_t> bytes);
    // The endpoint table's answer to one T frame; called under mutex_.
    std::vector<std::vector<uint8_t>> Answer(const TCommand& command) const;
    void SendNextBroadcast();
    // Bytes of the C frame at the front of pending (0: not whole yet).
    static std::size_t ChannelFrameSize(std::span<const uint8_t> pending);

    mutable std::mutex mutex_;
    std::vector<uint8_t> pending_;
    std::vector<std::vector<uint8_t>> received_;
    Responder responder_;
    std::vector<Endpoint> endpoints_;
    Tap tap_;
    std::vector<std::vector<uint8_t>> broadcasts_;
    std::size_t nextBroadcast_ = 0;
    std::size_t played_ = 0;
    bool snQueueCleared_ = false;
    bool rfQueueCleared_ = false;
    int32_t acknowledgement_ = 0;
    int keepAlives_ = 0;
    // Stopped before the carrier goes.
    std::unique_ptr<Services::ITimer> broadcastTimer_;
    SimulatedCarrier carrier_{[this](std::span<const uint8_t> bytes) { return OnData(bytes); }};
};

}  // namespace Varnok::Testing
