#pragma once
// A Vor edition endpoint at the far end of a channel. It keeps silent on the
// other families' bursts (zeros, then 0x95 or 0x72), answers its own (zeros,
// then 0x87) with 0x78, and then answers only the challenge (0x04) and the
// two sign-ons (0x03): the word, then the key the legacy password generator
// derives from the challenge with the master key it was given. Once signed
// on it answers the identity read, reads and writes of its memory image, the
// radio pause and the profile header and download, whose frames can be
// corrupted or dropped.
//
// It reads a byte stream, so it works however the carrier splits the bytes.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/services/ISettingsProvider.hpp"
#include "sim/transport/RequestLog.hpp"
#include "sim/transport/SimulatedCarrier.hpp"

namespace Varnok::Testing {

class SimulatedVorEndpoint {
public:
    static constexpr uint8_t RequestStart = 0x87;
    static constexpr uint8_t ReplyStart = 0x78;
    // Zeros before a start byte that make a burst rather than a frame.
    static constexpr std::size_t BurstZeros = 16;
    static constexpr std::size_t ReadsPerFrame = 40;

    enum class ProfileFault {
        Corrupt,  // the frame with one byte off, so its CRC fails
        Drop,     // the frame not sent
        Repeat,   // the frame sent RepeatsOfAFrame times in place of the rest of the download
    };
    static constexpr std::size_t RepeatsOfAFrame = 300;

    struct Request {
        uint8_t Type;
        std::vector<uint8_t> Payload;
        bool operator==(const Request&) const = default;
    };

    // masterKeyText: the scrambled master key as its setting holds it.
    SimulatedVorEndpoint(std::string signOnWord, std::string masterKeyText);
    SimulatedVorEndpoint(const SimulatedVorEndpoint&) = delete;
    SimulatedVorEndpoint& operator=(const SimulatedVorEndpoint&) = delete;

    // ---- carriers (one at a time) ----
    void AttachTo(Communication::CrossOverRawCommunications& deviceEnd) { carrier_.AttachTo(deviceEnd); }
    void Serve(Pty& pty) { carrier_.Serve(pty); }
    void Detach() { carrier_.Detach(); }
    std::vector<uint8_t> Feed(std::span<const uint8_t> bytes);

    // ---- state ----
    // The u24 serial field and the byte at data offset 9 of the identity reply
    // (a write of memory 0x0217, a YKT reading's fourth byte, sets it too).
    void SetSerialField(uint32_t serial, uint8_t extra = 0);
    void SetMemory(uint16_t address, std::span<const uint8_t> bytes);
    void SetMemory(uint16_t address, std::initializer_list<uint8_t> bytes);
    std::vector<uint8_t> Memory(uint16_t address, std::size_t count) const;
    // The next `count` writes to address after `after` others are acknowledged and dropped.
    void IgnoreWrites(uint16_t address, int count, int after = 0);
    // Stored profile reads by read number: reads[0] is read 1 (the newest);
    // none is a gap. The count in the header follows.
    void SetProfile(std::vector<std::optional<uint32_t>> reads);
    // Applied to the profile frames sent, counted from 0 over the endpoint's life.
    void FailProfileFrame(std::size_t ordinal, ProfileFault fault);
    void SetChallenge(std::vector<uint8_t> challenge);
    // Answers its burst (true) or keeps silent.
    void SetAnswersBurst(bool answers);
    // Profile downloads (not the header) go unanswered.
    void SetDownloadSilent(bool silent);

    // The scrambled text of the master key the tests use, as its setting holds it.
    static std::string TestMasterKeyText();
    // Host settings holding that master key and, unless told otherwise, the test sign-on word.
    static std::shared_ptr<Services::ISettingsProvider> HostSettings(bool withSignOnWord = true);
    static constexpr const char* TestSignOnWord = "QWERTY";

    // ---- what it saw ----
    std::vector<Request> Requests() const;
    std::vector<Request> RequestsOf(uint8_t type) const;
    void ClearRequests();
    int WakeupCount() const;
    int SignOnCount() const;
    std::size_t ProfileFramesSent() const;
    // The sign-on payloads as received, for tests that check what was sent.
    std::vector<std::vector<uint8_t>> SignOnPayloads() const;

    // ---- radio control ----
    // The radio orders received, in order: "Stop" and "Start" (radio control
    // writes of 0x0F and 0x00), "Pause" (0x0B) and "HighPower" (the high-power
    // write).
    std::vector<std::string> RadioOrders() const;

    // A profile frame as the endpoint sends it (without the start byte).
    static std::vector<uint8_t> ProfileFrame(uint16_t start, uint32_t first, std::span<const uint32_t> records);

private:
    enum class Lock { Asleep, Woken, Challenged, WordGiven, SignedOn };

    std::optional<std::vector<uint8_t>> Handle(uint8_t type, const std::vector<uint8_t>& payload);
    std::vector<uint8_t> Reply(std::span<const uint8_t> data, bool dummyHead = true) const;
    std::vector<uint8_t> Download(uint16_t start, uint16_t count);
    std::vector<uint8_t> MemoryAt(uint16_t address, std::size_t count) const;
    // The length of a request of this type from its start byte, or none
    // when not known yet (a memory write: known when its CRC matches).
    std::optional<std::size_t> FrameLength(std::span<const uint8_t> pending) const;

    mutable std::mutex mutex_;
    std::vector<uint8_t> pending_;
    std::size_t zeroRun_ = 0;

    std::string word_;
    std::string masterKey_;
    std::vector<uint8_t> challenge_{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    Lock lock_ = Lock::Asleep;
    bool answersBurst_ = true;
    bool downloadSilent_ = false;
    std::vector<uint8_t> memory_;
    uint32_t serial_ = 0;
    uint8_t extra_ = 0;
    struct Ignored {
        int Count;
        int After;
    };
    std::map<uint16_t, Ignored> ignored_;
    std::vector<std::optional<uint32_t>> profile_;
    std::map<std::size_t, ProfileFault> profileFaults_;
    std::size_t framesSent_ = 0;

    RequestLog<Request> requests_;
    std::vector<std::vector<uint8_t>> signOns_;
    int wakeups_ = 0;
    int signedOn_ = 0;

    // Last, so it detaches before the state its feed uses goes away.
    SimulatedCarrier carrier_{[this](std::span<const uint8_t> bytes) { return Feed(bytes); }};
};

}  // namespace Varnok::Testing
