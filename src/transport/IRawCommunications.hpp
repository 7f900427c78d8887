#pragma once
// The byte channel every device protocol talks through, whatever carries the
// bytes (serial port, socket, in-memory pair).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/EventArgs.hpp"
#include "core/IDisposable.hpp"
#include "core/Locker.hpp"

namespace Varnok::Communication {

class IRawCommunications;

// Bytes of a written block that the block log must not show (keys, passwords).
struct RedactedRange {
    std::size_t Offset;
    std::size_t Count;
};

using DataReceivedEventArgs = EventArgs<std::vector<uint8_t>>;
// The sender is the channel that delivered the bytes.
using DataReceivedHandler = std::function<void(IRawCommunications& sender, const DataReceivedEventArgs& e)>;
using ConnectionClosedHandler = std::function<void(IRawCommunications& sender)>;
// Identifies an attached handler for its removal.
using EventToken = std::uint64_t;

class IRawCommunications : public IDisposable {
public:
    ~IRawCommunications() override = default;

    // What the channel is attached to (port name, end point, ...).
    virtual std::string Address() const = 0;

    // Held by a caller for the whole of one request/reply exchange.
    virtual Varnok::Locker& Locker() = 0;

    // The next byte 0-255, or -1 at the end of the stream. Carriers that wait
    // raise TimeoutException when nothing arrives in time.
    virtual int32_t ReadByte() = 0;

    // As ReadByte, on a carrier that can bound its wait: -1 when nothing came
    // within `wait`. Others wait as ReadByte does. Lets a search for a start
    // byte end at its window even when stray bytes came first.
    virtual int32_t ReadByteWithin(std::chrono::milliseconds /*wait*/) { return ReadByte(); }

    // Reads up to `count` bytes into buffer[offset...]; returns how many were
    // read. offset + count beyond the buffer is an ArgumentException.
    virtual int32_t Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) = 0;

    // As Read, on a carrier that can bound its wait: 0 when nothing came
    // within `wait`. Others wait as Read does. Lets a reply that trickles be
    // refused at its window rather than a whole port read after it.
    virtual int32_t ReadWithin(std::span<uint8_t> buffer, std::size_t offset, std::size_t count,
                               std::chrono::milliseconds /*wait*/) {
        return Read(buffer, offset, count);
    }

    // Writes every byte; `redacted` only masks ranges in the block log.
    virtual void Write(std::span<const uint8_t> bytes, std::span<const RedactedRange> redacted = {}) = 0;

    // Drops what arrived and was never read (a late answer to an earlier
    // request), so the next read sees only what follows the next write. A
    // carrier without an input buffer has nothing to drop.
    virtual void DiscardInput() {}

    // Raised on the carrier's own thread with bytes that arrived unasked;
    // carriers deliver there only while a handler is attached.
    virtual EventToken AddDataReceived(DataReceivedHandler handler) = 0;
    virtual void RemoveDataReceived(EventToken token) = 0;
    // As AddDataReceived; a carrier that reads the line on a thread of its
    // own also raises an empty block once no byte has come for longer than
    // `pause` after the last ones, so that a listener can end what the pause
    // ended without a thread of its own. Other carriers raise none.
    virtual EventToken AddDataReceivedWithPauses(DataReceivedHandler handler, std::chrono::milliseconds /*pause*/) {
        return AddDataReceived(std::move(handler));
    }
    // For the reader of a reply inside an exchange that holds Locker(): that
    // exchange is the one listening, so a carrier whose delivery waits for the
    // lock delivers to it at once. Removed with RemoveDataReceived.
    virtual EventToken AddReplyReceived(DataReceivedHandler handler) { return AddDataReceived(std::move(handler)); }

    // Raised when the carrier's connection ends (socket channels only).
    virtual EventToken AddConnectionClosed(ConnectionClosedHandler handler) = 0;
    virtual void RemoveConnectionClosed(EventToken token) = 0;
};

}  // namespace Varnok::Communication
