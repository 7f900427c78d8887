#pragma once
// Two byte channels joined back to back in memory: what one end writes, the
// other end receives. Reads never wait.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "core/Event.hpp"
#include "core/Locker.hpp"
#include "transport/IRawCommunications.hpp"
#include "transport/WhileOpen.hpp"

namespace Varnok::Communication {

class CrossOverRawCommunications final : public IRawCommunications {
public:
    static constexpr std::size_t MaxDynamicBufferSpace = 4096;

    // A new end together with its partner, which this end owns.
    CrossOverRawCommunications();
    // An end whose partner is `crossCommunications` (left unchanged). Writes
    // from this end to a partner that is gone are dropped.
    explicit CrossOverRawCommunications(CrossOverRawCommunications& crossCommunications);
    ~CrossOverRawCommunications() override;

    CrossOverRawCommunications(const CrossOverRawCommunications&) = delete;
    CrossOverRawCommunications& operator=(const CrossOverRawCommunications&) = delete;

    // The other end; ObjectDisposedException once it is destroyed.
    CrossOverRawCommunications& CrossCommunications();

    std::string Address() const override;
    Varnok::Locker& Locker() override { return locker_; }
    int32_t ReadByte() override;
    int32_t Read(std::span<uint8_t> buffer, std::size_t offset, std::size_t count) override;
    void Write(std::span<const uint8_t> bytes, std::span<const RedactedRange> redacted = {}) override;
    void DiscardInput() override;

    // Delivery into this end: to the DataReceived handlers when any is
    // attached, otherwise into the receive buffer.
    void ReceiveData(std::span<const uint8_t> buffer);

    EventToken AddDataReceived(DataReceivedHandler handler) override;
    void RemoveDataReceived(EventToken token) override;
    EventToken AddConnectionClosed(ConnectionClosedHandler handler) override;
    void RemoveConnectionClosed(EventToken token) override;

    // Does nothing: the pair holds no resource.
    void Dispose() override {}

private:
    // What an end shares with its partner, so that the partner can tell when
    // the end is gone.
    struct Inbox {
        std::mutex mutex;
        CrossOverRawCommunications* owner = nullptr;
    };

    std::shared_ptr<Inbox> inbox_;
    std::shared_ptr<Inbox> crossInbox_;
    std::unique_ptr<CrossOverRawCommunications> ownedPartner_;

    Varnok::Locker locker_;
    // Received, not yet read bytes; readPosition_ is the next one to read.
    std::mutex bufferMutex_;
    std::vector<uint8_t> receiveBuffer_;
    std::size_t readPosition_ = 0;

    Event<IRawCommunications&, const DataReceivedEventArgs&> dataReceived_;
    OpenFlag open_ = NewOpenFlag();
    Event<IRawCommunications&> connectionClosed_;
};

}  // namespace Varnok::Communication
