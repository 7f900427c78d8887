#pragma once
// A newer-platform device at the far end of a channel: it answers the
// auto-sensing burst (1000 zeros, then 0x95) with the extended type-2 reply,
// and A5-framed requests from a key-value store, with acknowledgements. It
// can be told to answer with a wrong CRC, a cut frame or not at all.
//
// Each key can get its own handler (reads, programming, valves, ...); a key
// without one is served by the store: a key without value is a read (every
// value stored for it, in order, or nothing when none is stored), a key with
// a value is a write (stored as its one value and acknowledged). Table reads
// and writes are served from the device's tables.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/protocol/PelagonPacket.hpp"
#include "platform/protocol/PelagonPacketBuilder.hpp"
#include "sim/transport/SimulatedCarrier.hpp"

namespace Varnok::Testing {

class SimulatedPelagonDevice {
public:
    using Bytes = std::vector<uint8_t>;
    // Values by key; a key listed several times answers each of its values, in order.
    using KeyTable = std::vector<std::pair<uint16_t, Bytes>>;

    enum class Fault {
        BadCrc,    // the right reply with one bit of its CRC flipped
        CutFrame,  // the reply without its last half
        Silent,    // no reply
    };

    // What a handler adds to: the reply being built, and the key
    // acknowledgements (key, status) that close it.
    struct Reply {
        Pelagon::PelagonPacketBuilder& Packet;
        std::vector<std::pair<uint16_t, uint16_t>>& KeyAcknowledges;
        // Set by a handler: the device does not answer this request at all.
        bool Silent = false;
    };
    // Gets one request entry and the device itself (for its store).
    using Handler = std::function<void(const Pelagon::PelagonParameter& request, Reply& reply)>;

    SimulatedPelagonDevice();
    SimulatedPelagonDevice(const SimulatedPelagonDevice&) = delete;
    SimulatedPelagonDevice& operator=(const SimulatedPelagonDevice&) = delete;

    // ---- carriers (one at a time) ----
    void AttachTo(Communication::CrossOverRawCommunications& deviceEnd) { carrier_.AttachTo(deviceEnd); }
    void Serve(Pty& pty) { carrier_.Serve(pty); }
    void Detach() { carrier_.Detach(); }
    // The replies to a piece of the incoming byte stream.
    Bytes Feed(std::span<const uint8_t> bytes);

    // ---- behaviour ----
    void SetHandler(uint16_t key, Handler handler);
    // The key's one value, in place of what it had.
    void SetValue(uint16_t key, Bytes value);
    // One more value for the key, answered after those it has.
    void AddValue(uint16_t key, Bytes value);
    // Each key of the table answers the table's values for it instead of its own.
    void Load(const KeyTable& table);
    // The key's first value.
    std::optional<Bytes> Value(uint16_t key) const;
    std::vector<Bytes> Values(uint16_t key) const;
    // A request for the key that lists sub-keys without values reads those
    // sub-keys: the reply holds the entries of the stored value that it asked
    // for (the stored value is a sub-key list), in stored order.
    void AnswerAskedSubKeys(uint16_t key);
    // A write of the key (a sub-key list) changes, of the stored value whose
    // sub-key 1 (the channel or alarm index) it names, the sub-keys it
    // carries, and keeps the others; a value it names none of is added. The
    // `shared` sub-keys are settings of the whole device (a totalizer's unit):
    // written on one channel, every stored value takes them.
    void MergeSubKeyWrites(uint16_t key, std::set<uint8_t> shared = {});
    void SetProductCode(uint32_t productCode);
    // Cells of a table, row by row from (0,0); the cell type is fixed per table.
    void SetTable(uint8_t tableId, uint8_t dataType, uint8_t rows, uint8_t columns, Bytes cells);
    // The cell bytes of one cell (width of the table's type).
    Bytes TableCell(uint8_t tableId, uint8_t row, uint8_t column) const;
    // Frames are answered only after a burst.
    void SetAsleep(bool asleep);
    // The burst's reply type (2: awake); none: no reply.
    void SetWakeupAnswer(std::optional<uint8_t> messageType);
    void FailNext(Fault fault, int count = 1);
    // Answers that many more frames, then nothing at all, bursts included, as
    // a device gone out of reach (requests are still recorded); none: answers
    // every frame again.
    void SetSilentAfter(std::optional<int> frames);

    // ---- packets of its own accord ----
    // Each time it has answered a request that writes `key`, the device sends
    // these packets after the reply, one frame each (CRC-32), in order; each
    // packet is its entries in order. Replaces what the key had.
    void SendAfterWrite(uint16_t key, std::vector<KeyTable> packets);

    // ---- what it saw ----
    std::vector<std::shared_ptr<Pelagon::PelagonPacket>> Requests() const;
    int WakeupCount() const;

private:
    struct Table {
        uint8_t DataType;
        uint8_t Rows;
        uint8_t Columns;
        Bytes Cells;
        std::size_t Width() const;
    };

    Bytes Answer(const std::shared_ptr<Pelagon::PelagonPacket>& request);
    void Serve(const Pelagon::PelagonParameter& request, Reply& reply);
    void ServeAskedSubKeys(const Pelagon::PelagonParameter& request, Reply& reply);
    void MergeWrite(const Pelagon::PelagonParameter& request, Reply& reply);
    void ReadTable(const Pelagon::PelagonParameter& request, Reply& reply);
    void WriteTable(const Pelagon::PelagonParameter& request, Reply& reply);
    void Act(const Pelagon::PelagonParameter& request, Reply& reply);
    void AppendAfterWrite(const Pelagon::PelagonPacket& request, Bytes& out) const;

    mutable std::mutex mutex_;
    Bytes pending_;
    std::size_t zeroRun_ = 0;
    std::map<uint16_t, Handler> handlers_;
    std::map<uint16_t, std::vector<Bytes>> store_;
    std::set<uint16_t> subKeyReads_;
    std::map<uint16_t, std::set<uint8_t>> mergedWrites_;
    std::map<uint8_t, Table> tables_;
    std::map<uint16_t, std::vector<KeyTable>> afterWrite_;
    bool asleep_ = false;
    std::optional<uint8_t> wakeupAnswer_ = 2;
    std::deque<Fault> faults_;
    std::optional<int> answersLeft_;
    std::vector<std::shared_ptr<Pelagon::PelagonPacket>> requests_;
    int wakeups_ = 0;

    // Last, so it detaches before the state its feed uses goes away.
    SimulatedCarrier carrier_{[this](std::span<const uint8_t> bytes) { return Feed(bytes); }, 2048};
};

}  // namespace Varnok::Testing
