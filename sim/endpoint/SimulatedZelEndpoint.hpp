#pragma once
// A Zel edition endpoint at the far end of a channel: answers the wake-up
// burst (zeros, then 0x95) and the Zel infrared frames (0xB4 out, 0x4B back)
// from its own state, and can be told to answer the next frames with a
// break, a bad checksum, the wrong type, a cut body or nothing at all.
//
// It reads a byte stream, so it works however the carrier splits the bytes:
// on a FakeChannel (answers inside each write), on the device end of the
// in-memory channel pair (answers inside the host's write) and on the master
// of a pseudo-terminal (a device thread).
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "sim/transport/RequestLog.hpp"
#include "sim/transport/SimulatedCarrier.hpp"

namespace Varnok::Testing {

class SimulatedZelEndpoint {
public:
    static constexpr uint8_t RequestStart = 0xB4;
    static constexpr uint8_t ReplyStart = 0x4B;
    static constexpr uint8_t WakeupByte = 0x95;
    static constexpr uint8_t BreakType = 0xFF;
    static constexpr std::size_t HistoryBlockSize = 77;

    enum class Fault {
        Break,        // a reply of type 0xFF
        BadChecksum,  // the right reply with its checksum off by one
        Silent,       // no reply
        WrongType,    // the right body under type 0x00
        ShortBody,    // the reply with its body cut to half
    };

    struct Request {
        uint8_t Type;
        std::vector<uint8_t> Body;
        bool operator==(const Request&) const = default;
    };

    // Awake, first-generation firmware 1.0, both units zeroed, every history
    // block empty (0xFF), operating mode MobileMode.
    SimulatedZelEndpoint();
    SimulatedZelEndpoint(const SimulatedZelEndpoint&) = delete;
    SimulatedZelEndpoint& operator=(const SimulatedZelEndpoint&) = delete;

    // ---- carriers (one at a time) ----
    // Answers every write on the channel; the channel must outlive the attachment.
    void AttachTo(FakeChannel& channel) { carrier_.AttachTo(channel); }
    // Listens on the device end of an in-memory pair; the end must outlive
    // the attachment (Detach or the destructor ends it).
    void AttachTo(Communication::CrossOverRawCommunications& deviceEnd) { carrier_.AttachTo(deviceEnd); }
    // A device thread on the master side; the pty must outlive it.
    void Serve(Pty& pty) { carrier_.Serve(pty); }
    void Detach() { carrier_.Detach(); }

    // The replies to a piece of the incoming byte stream (a frame may arrive
    // in several pieces; nothing is answered until it is whole).
    std::vector<uint8_t> Feed(std::span<const uint8_t> bytes);

    // ---- state ----
    void SetSerialNumber(uint8_t unit, uint32_t serialNumber);
    void SetFirmwareVersion(uint8_t major, uint8_t minor, uint8_t type);
    // Ten status bytes (byte 1 holds the endpoint type in its low 5 bits).
    void SetStatus(uint8_t unit, std::vector<uint8_t> status);
    void SetReading(uint8_t unit, uint32_t reading);
    void SetMobileTimeSyncedReading(uint8_t unit, uint32_t reading);
    // Blocks of the first (0x71) or second (0x76) generation command.
    void SetIntervalBlock(int generation, uint8_t unit, uint16_t index, std::vector<uint8_t> block);
    std::vector<uint8_t> IntervalBlock(int generation, uint8_t unit, uint16_t index) const;
    void SetOperatingMode(uint8_t mode);
    uint8_t OperatingMode() const;
    // Device time: seconds since 2000-01-01 00:00:00 UTC.
    void SetTime(uint32_t deviceTime);
    uint32_t Time() const;
    // Twelve bytes as the endpoint stores them (0xAA each: none).
    void SetGps(std::vector<uint8_t> coordinates);
    // The reply body of any get type (without a unit byte for the types that
    // take one: use the unit form; the plain form then answers a request
    // without a unit byte, as a valve sends it). Set types store into their
    // get type.
    // Plays a valve endpoint: firmware 1.4 build 517 (type 4), open, in test
    // mode, battery good, no status bits.
    void PlayValve(uint32_t serialNumber);
    void SetRegister(uint8_t getType, std::vector<uint8_t> body);
    void SetRegister(uint8_t getType, uint8_t unit, std::vector<uint8_t> body);
    std::vector<uint8_t> Register(uint8_t getType) const;
    std::vector<uint8_t> Register(uint8_t getType, uint8_t unit) const;
    void SetRam(uint16_t address, uint8_t value);
    uint8_t Ram(uint16_t address) const;
    // Flash reads 0xFF where nothing was put.
    void SetFlash(uint32_t address, std::span<const uint8_t> bytes);

    // The answer byte of a set or action type (0 = Ok by default) from the
    // next set of that type on, or after `after` more sets that succeed.
    // State is changed only by a set answered 0.
    void SetOutcome(uint8_t setType, uint8_t outcome, int after = 0);
    // Answers frames only after a wake-up burst (it falls asleep again only
    // when told to).
    void SetAsleep(bool asleep);
    // The type of the wake-up answer (0x00: awake); none: no answer.
    void SetWakeupAnswer(std::optional<uint8_t> replyType);
    // Applied to the frame replies after the next `after` ones, one each.
    void FailNext(Fault fault, int count = 1, int after = 0);
    // Answers every request of the type in place of the endpoint's own state
    // (the body, without type and checksum; none: no reply). It runs under
    // the endpoint's lock, so it keeps its own state. See SimulatedZelValve.
    using Handler = std::function<std::optional<std::vector<uint8_t>>(const std::vector<uint8_t>& body)>;
    void SetHandler(uint8_t type, Handler handler);

    // ---- what it saw ----
    std::vector<Request> Requests() const;
    std::vector<Request> RequestsOf(uint8_t type) const;
    void ClearRequests();
    int WakeupCount() const;
    // Every mode a set of the operating mode put it in, in order.
    std::vector<uint8_t> ModeChanges() const;

    // A reply frame: 4B, length, type, body, 8-bit sum.
    static std::vector<uint8_t> Frame(uint8_t type, std::span<const uint8_t> body);
    // A request frame as the host sends it: B4, length, type, body, sum.
    static std::vector<uint8_t> RequestFrame(uint8_t type, std::span<const uint8_t> body);

private:
    using Key = std::pair<uint8_t, int>;  // get type, unit (-1 for none)

    std::optional<std::vector<uint8_t>> Handle(uint8_t type, const std::vector<uint8_t>& body);
    std::vector<uint8_t> Answer(uint8_t type, std::vector<uint8_t> body);
    // The answer to one set of the type (counting it against `after`).
    uint8_t Outcome(uint8_t setType);
    void ClearHistory();

    mutable std::mutex mutex_;
    // Stream state.
    std::vector<uint8_t> pending_;
    std::size_t zeroRun_ = 0;

    std::map<Key, std::vector<uint8_t>> registers_;
    std::map<uint8_t, Handler> handlers_;
    std::map<std::tuple<int, uint8_t, uint16_t>, std::vector<uint8_t>> blocks_;
    std::vector<uint8_t> ram_;
    std::map<uint32_t, uint8_t> flash_;
    struct PendingOutcome {
        uint8_t Value;
        int After;
    };
    std::map<uint8_t, PendingOutcome> outcomes_;
    bool asleep_ = false;
    std::optional<uint8_t> wakeupAnswer_ = 0x00;
    int faultSkip_ = 0;
    std::deque<Fault> faults_;
    RequestLog<Request> requests_;
    std::vector<uint8_t> modeChanges_;
    int wakeups_ = 0;

    // Last, so it detaches before the state its feed uses goes away.
    SimulatedCarrier carrier_{[this](std::span<const uint8_t> bytes) { return Feed(bytes); }};
};

}  // namespace Varnok::Testing
