#pragma once
// Carries a simulated device's byte stream, so a simulator only writes its
// answers: it hands every piece the host writes to the device's feed and
// sends back what the feed returns. One carrier at a time: a FakeChannel
// (answers inside each write), the device end of the in-memory pair (answers
// inside the host's write, so the reply waits when the host starts to read)
// or the master of a pseudo-terminal (a device thread). On the pty it can pace
// the line as a real serial line at a given baud rate: what the host writes
// reaches the device, and what the device answers reaches the host, one byte
// per wire time on the one half-duplex line (PacedLine).
//
// A simulator holds it as its last member, so it detaches before the state
// the feed uses goes away.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "sim/core/Pty.hpp"
#include "sim/transport/FakeChannel.hpp"
#include "sim/transport/PacedLine.hpp"
#include "transport/CrossOverRawCommunications.hpp"

namespace Varnok::Testing {

class SimulatedCarrier {
public:
    // The replies to a piece of the incoming byte stream (empty: silence).
    using Feed = std::function<std::vector<uint8_t>(std::span<const uint8_t> bytes)>;

    // readSize: the most bytes the pty thread takes from the master at once.
    explicit SimulatedCarrier(Feed feed, std::size_t readSize = 512);
    ~SimulatedCarrier();
    SimulatedCarrier(const SimulatedCarrier&) = delete;
    SimulatedCarrier& operator=(const SimulatedCarrier&) = delete;

    // Each carrier must outlive the attachment (Detach or the destructor ends it).
    void AttachTo(FakeChannel& channel);
    void AttachTo(Communication::CrossOverRawCommunications& deviceEnd);
    // baud 0: unpaced, every byte passes as soon as it is there.
    void Serve(Pty& pty, std::uint32_t baud = 0);
    void Detach();
    // Bytes the device sends of its own accord (a broadcast heard), to the
    // in-memory pair or the pty it is attached to.
    void Send(std::span<const uint8_t> bytes);

private:
    void Pace(Pty& pty, const std::stop_token& stop);

    Feed feed_;
    std::size_t readSize_;
    Communication::CrossOverRawCommunications* deviceEnd_ = nullptr;
    Communication::EventToken deviceToken_ = 0;
    FakeChannel* fake_ = nullptr;
    Pty* pty_ = nullptr;
    // Only while serving a paced pty; Send queues on it from other threads.
    std::mutex lineMutex_;
    std::optional<PacedLine> line_;
    std::jthread device_;
};

}  // namespace Varnok::Testing
