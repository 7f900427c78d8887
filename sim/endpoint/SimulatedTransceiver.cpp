/*
 * Plays the radio side towards a host: incoming bytes reach OnData, which cuts them into frames,
 * logs them and returns acknowledgements and endpoint answers as one block. Unrequested frames go
 * out through Push, called directly, by PlayBroadcasts or by the timer that StartBroadcasting sets
 * up. That timer sends nothing until OnData has seen both queue-clearing R frames while the
 * acknowledgement is 0. One mutex guards the state both paths share; it is released before the tap
 * or the carrier is called, but a responder runs with it held.
 */
#include "sim/endpoint/SimulatedTransceiver.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "core/io/MemoryStream.hpp"
#include "endpoint/common/GPSCoordinates.hpp"
#include "endpoint/radio/RadioFrames.hpp"

namespace Varnok::Testing {

using Communication::Teskar::Vor::RF::VorFramingPacket;
using Communication::Teskar::Zel::RF::ZelFramingPacket;

SimulatedTransceiver::SimulatedTransceiver(Communication::CrossOverRawCommunications& end) { carrier_.AttachTo(end); }

SimulatedTransceiver::~SimulatedTransceiver() { Detach(); }

void SimulatedTransceiver::Detach() {
    // The timer first: its callback sends through the carrier.
    std::unique_ptr<Services::ITimer> timer;
    {
        // Only the move happens under the lock. SendNextBroadcast takes the same mutex, so a Stop
        // that waited for a running callback would deadlock if it were called with the lock held.
        std::lock_guard lock(mutex_);
        timer = std::move(broadcastTimer_);
    }
    if (timer) timer->Stop();
    carrier_.Detach();
}

void SimulatedTransceiver::AddEndpoint(Endpoint endpoint) {
    std::lock_guard lock(mutex_);
    endpoints_.push_back(std::move(endpoint));
}

void SimulatedTransceiver::SetTap(Tap tap) {
    std::lock_guard lock(mutex_);
    tap_ = std::move(tap);
}

void SimulatedTransceiver::SetBroadcasts(std::vector<std::vector<uint8_t>> frames) {
    std::lock_guard lock(mutex_);
    broadcasts_ = std::move(frames);
    // The old position could lie past the end of a shorter script, so playing starts over with the
    // new frames.
    nextBroadcast_ = 0;
}

void SimulatedTransceiver::PlayBroadcasts() {
    std::vector<std::vector<uint8_t>> frames;
    {
        std::lock_guard lock(mutex_);
        // Works on a copy because Push takes the same mutex for each frame.
        frames = broadcasts_;
    }
    for (const auto& frame : frames) Push(frame);
}

void SimulatedTransceiver::StartBroadcasting(Services::IClock& clock, Services::Milliseconds period) {
    auto timer = clock.StartTimer(period, period, [this] { SendNextBroadcast(); });
    std::unique_ptr<Services::ITimer> old;
    {
        std::lock_guard lock(mutex_);
        // The new timer already runs when it replaces the old one, which is stopped only after the
        // lock is released, for the same reason as in Detach.
        old = std::exchange(broadcastTimer_, std::move(timer));
    }
    if (old) old->Stop();
}

std::size_t SimulatedTransceiver::BroadcastsPlayed() const {
    std::lock_guard lock(mutex_);
    return played_;
}

void SimulatedTransceiver::SendNextBroadcast() {
    std::vector<uint8_t> frame;
    {
        std::lock_guard lock(mutex_);
        // A tick that comes before both queues are cleared does not advance the script, so the
        // host still hears it from its first frame. The empty check also keeps the modulo below
        // from dividing by zero.
        if (!snQueueCleared_ || !rfQueueCleared_ || broadcasts_.empty()) return;
        frame = broadcasts_[nextBroadcast_];
        nextBroadcast_ = (nextBroadcast_ + 1) % broadcasts_.size();
        // Counted before the frame is pushed, so a reader on another thread can see the count
        // slightly ahead of the bytes.
        ++played_;
    }
    Push(frame);
}

std::vector<uint8_t> SimulatedTransceiver::ZelBroadcast(uint32_t serial, std::array<uint8_t, 2> status,
                                                        uint32_t reading, uint32_t midnightReading, uint8_t rssi) {
    std::vector<uint8_t> payload{status[0], status[1]};
    // Both readings go out as four bytes, lowest first: 1000 (0x3E8) becomes E8 03 00 00. With the
    // two status bytes the payload is ten bytes long.
    for (const uint32_t value : {reading, midnightReading})
        for (int i = 0; i < 4; ++i) payload.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return ZelFramingPacket::Encode(0, serial, 0x0B, payload, rssi);
}

std::vector<std::vector<uint8_t>> SimulatedTransceiver::Answer(const TCommand& command) const {
    for (const auto& endpoint : endpoints_) {
        // The first entry with the serial decides. A second entry with the same serial is never
        // reached, even when the first has no value for the request.
        if (endpoint.Serial != command.Serial) continue;
        if (command.Type == 0x23 && endpoint.ExtendedStatus) {
            std::vector<uint8_t> payload = *endpoint.ExtendedStatus;
            // Pads with zeros or cuts to ten bytes, so the two link bytes land at offsets 10 and
            // 11 whatever length was configured.
            payload.resize(10);
            payload.push_back(0x2A);  // the endpoint's own signal reading
            payload.push_back(0x30);  // link quality
            return {ZelFrame(command.Serial, 0x08, payload)};
        }
        if (command.Type == 0x31 && endpoint.FirmwareVersion)
            return {ZelFrame(command.Serial, 0x0D, *endpoint.FirmwareVersion)};
        if (command.Type == 0x32 && endpoint.Position) {
            IO::MemoryStream coordinates;
            Communication::Teskar::GPSCoordinates(endpoint.Position->first, endpoint.Position->second)
                .WriteTo(coordinates);
            return {ZelFrame(command.Serial, 0x0E, coordinates.ToArray())};
        }
        if (command.Type == 0x28 && endpoint.MobileConfiguration)
            return {ZelFrame(command.Serial, 0x29, *endpoint.MobileConfiguration)};
        if (command.Type == 0x24 && !endpoint.IntervalHistory.empty() && command.Payload.size() == 5) {
            // The low seven bits of the fifth payload byte name the last block wanted, not a
            // count: 0x81 gives 1, hence blocks 0 and 1. A larger value than the history holds is
            // capped, so 0x7F with three blocks sends 0 to 2. The size minus one cannot wrap,
            // since an empty history was ruled out above.
            const std::size_t last =
                std::min<std::size_t>(command.Payload[4] & 0x7F, endpoint.IntervalHistory.size() - 1);
            std::vector<std::vector<uint8_t>> blocks;
            for (std::size_t n = 0; n <= last; ++n) {
                std::vector<uint8_t> payload{static_cast<uint8_t>(n)};
                payload.insert(payload.end(), endpoint.IntervalHistory[n].begin(), endpoint.IntervalHistory[n].end());
                blocks.push_back(ZelFrame(command.Serial, 0x09, payload));
            }
            return blocks;
        }
        return {};
    }
    return {};
}

void SimulatedTransceiver::SetResponder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

void SimulatedTransceiver::SetAcknowledgement(int32_t response) {
    std::lock_guard lock(mutex_);
    // Any value but 0 also stops the answers to T frames and keeps R frames from marking the
    // queues as cleared, since OnData requires exactly 0 for both.
    acknowledgement_ = response;
}

void SimulatedTransceiver::Push(std::span<const uint8_t> bytes) {
    Tap tap;
    {
        std::lock_guard lock(mutex_);
        tap = tap_;
    }
    // The tap sees a pushed frame as output with empty input, which sets it apart from a reply.
    if (tap) tap({}, bytes);
    carrier_.Send(bytes);
}

std::vector<uint8_t> SimulatedTransceiver::ZelFrame(uint32_t source, uint8_t type, std::span<const uint8_t> payload) {
    return ZelFramingPacket::Encode(0, source, type, payload);
}

std::vector<uint8_t> SimulatedTransceiver::VorFrame(uint32_t serial, uint8_t status, uint32_t reading, bool withRssi,
                                                    uint16_t rssi) {
    // The serial is split: its low three bytes lead and its top byte closes the telegram, behind
    // the reading. Only 24 bits of the reading fit; higher bits are cut off.
    const std::array<uint8_t, 8> telegram{static_cast<uint8_t>(serial),        static_cast<uint8_t>(serial >> 8),
                                          static_cast<uint8_t>(serial >> 16),  status,
                                          static_cast<uint8_t>(reading),       static_cast<uint8_t>(reading >> 8),
                                          static_cast<uint8_t>(reading >> 16), static_cast<uint8_t>(serial >> 24)};
    std::vector<uint8_t> frame;
    if (withRssi) frame.push_back(0x80);
    frame.push_back(0x54);
    frame.push_back(0x3D);
    const auto coded = VorFramingPacket::EncodeTelegram(telegram);
    frame.insert(frame.end(), coded.begin(), coded.end());
    if (withRssi) {
        frame.push_back(static_cast<uint8_t>(rssi));
        frame.push_back(static_cast<uint8_t>(rssi >> 8));
    }
    return frame;
}

std::vector<std::vector<uint8_t>> SimulatedTransceiver::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

int SimulatedTransceiver::KeepAlives() const {
    std::lock_guard lock(mutex_);
    return keepAlives_;
}

// The C frame's length byte does not count its bytes (05 and 04 both carry
// three channels), so it ends at the first 0D behind a matching checksum.
std::size_t SimulatedTransceiver::ChannelFrameSize(std::span<const uint8_t> pending) {
    uint32_t sum = pending[0];
    for (std::size_t end = 1; end + 1 < pending.size(); ++end) {
        sum += pending[end];
        // The candidate checksum must equal the low byte of the sum of the bytes before it, start
        // byte included. For 43 01 02 46 0D the sum is 0x46 at offset 3 and 0D follows, so the
        // size is 5.
        if (end >= 3 && pending[end + 1] == 0x0D && pending[end] == static_cast<uint8_t>(sum - pending[end]))
            return end + 2;
    }
    return 0;
}

std::vector<uint8_t> SimulatedTransceiver::OnData(std::span<const uint8_t> bytes) {
    std::vector<std::vector<uint8_t>> replies;
    Tap tap;
    {
        std::lock_guard lock(mutex_);
        tap = tap_;
        // Input may arrive in pieces: an incomplete frame stays at the front of pending_ until a
        // later call completes it.
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        // Host frames: 4B 01 0D; 43 n ...; 52 08 ...; 54 00 n ... (n counts from offset 3 for T).
        for (;;) {
            if (pending_.empty()) break;
            std::size_t size = 0;
            const uint8_t start = pending_[0];
            if (start == 0x4B)
                size = 3;
            else if (start == 0x43)
                size = ChannelFrameSize(pending_);
            else if (start == 0x52 && pending_.size() >= 2)
                size = pending_[1] + 3u;
            else if (start == 0x54 && pending_.size() >= 3)
                size = pending_[2] + 5u;
            else if (start != 0x43 && start != 0x52 && start != 0x54) {
                // Bytes that start no known frame are dropped one at a time until a start byte
                // leads.
                pending_.erase(pending_.begin());
                continue;
            }
            if (size == 0 || pending_.size() < size) break;
            std::vector<uint8_t> frame(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(size));
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(size));
            received_.push_back(frame);
            if (start == 0x4B) {
                ++keepAlives_;
                // A keep-alive gets this reply alone; the continue skips the 0xFE acknowledgement
                // the other frames receive.
                replies.push_back({0x4B, 0x01, 0x00});
                continue;
            }
            if (acknowledgement_ >= 0) {
                const std::array<uint8_t, 1> ack{static_cast<uint8_t>(acknowledgement_)};
                replies.push_back(ZelFrame(0, 0xFE, ack));
            }
            if (start == 0x52 && acknowledgement_ == 0 && frame.size() > 2) {
                // Both flags stay set once raised; neither Detach nor a new script lowers them.
                if (frame[2] == 0x01) snQueueCleared_ = true;
                if (frame[2] == 0x02) rfQueueCleared_ = true;
            }
            // 14 bytes is a T frame with an empty payload: twelve up to and including the type at
            // offset 11, and two closing bytes. A request 0x24 with its five payload bytes is 19
            // long.
            if (start == 0x54 && acknowledgement_ == 0 && frame.size() >= 14) {
                TCommand command{static_cast<uint32_t>(frame[3] | frame[4] << 8 | frame[5] << 16 |
                                                       static_cast<uint32_t>(frame[6]) << 24),
                                 frame[11], std::vector<uint8_t>(frame.begin() + 12, frame.end() - 2)};
                // The responder runs under mutex_, so it must not call back into methods that lock
                // it, such as Push or Received. When one is set, the endpoint table is not
                // consulted at all.
                for (auto& r : responder_ ? responder_(command) : Answer(command)) replies.push_back(std::move(r));
            }
        }
    }
    std::vector<uint8_t> out;
    for (const auto& r : replies) out.insert(out.end(), r.begin(), r.end());
    // Called without the lock, and for every block received, even when no reply came of it.
    if (tap) tap(bytes, out);
    return out;
}

}  // namespace Varnok::Testing
