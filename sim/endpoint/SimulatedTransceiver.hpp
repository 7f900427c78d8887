#pragma once
// The radio side of a transceiver, on the far end of an in-memory pair: it
// acknowledges C, R and T frames with 0xFE packets, answers keep-alives, and
// answers T frames as a Zel endpoint in range would, through a responder.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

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

    // Plays on `end` (the partner of the host's channel).
    explicit SimulatedTransceiver(Communication::CrossOverRawCommunications& end);
    // Not attached yet: Serve a pty (the host opens its slave as the radio port).
    SimulatedTransceiver() = default;
    void Serve(Pty& pty) { carrier_.Serve(pty); }
    // Stops listening; call it before the channel end goes away with its owner.
    void Detach() { carrier_.Detach(); }

    void SetResponder(Responder responder);
    // The acknowledgement byte of following frames (0 Ok); -1 sends none.
    void SetAcknowledgement(int32_t response);
    // Sends bytes to the host as the air would.
    void Push(std::span<const uint8_t> bytes);

    // A Zel radio frame from source to the host.
    static std::vector<uint8_t> ZelFrame(uint32_t source, uint8_t type, std::span<const uint8_t> payload);
    // A Vor broadcast (54 3D form, or 80 54 3D with rssi).
    static std::vector<uint8_t> VorFrame(uint32_t serial, uint8_t status, uint32_t reading, bool withRssi = false,
                                         uint16_t rssi = 0);

    std::vector<std::vector<uint8_t>> Received() const;
    int KeepAlives() const;

private:
    std::vector<uint8_t> OnData(std::span<const uint8_t> bytes);
    // Bytes of the C frame at the front of pending (0: not whole yet).
    static std::size_t ChannelFrameSize(std::span<const uint8_t> pending);

    mutable std::mutex mutex_;
    std::vector<uint8_t> pending_;
    std::vector<std::vector<uint8_t>> received_;
    Responder responder_;
    int32_t acknowledgement_ = 0;
    int keepAlives_ = 0;
    SimulatedCarrier carrier_{[this](std::span<const uint8_t> bytes) { return OnData(bytes); }};
};

}  // namespace Varnok::Testing
