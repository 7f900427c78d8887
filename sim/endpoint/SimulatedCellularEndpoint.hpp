#pragma once
// A cellular edition endpoint at the far end of a channel: answers the
// wake-up burst (zeros, then 0x95) with an extended reply of type 0x02 and
// the extended frames (B4 LL LL 00 type body sum; 4B back) from its own
// state: registers per type, a serial number whose key it checks, interval
// history records, and a boot loader that takes blocks and can refuse them.
// A write it acknowledges with Ok shows in the matching read.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/transport/RequestLog.hpp"
#include "sim/transport/SimulatedCarrier.hpp"

namespace Varnok::Testing {

class SimulatedCellularEndpoint {
public:
    static constexpr uint8_t RequestStart = 0xB4;
    static constexpr uint8_t ReplyStart = 0x4B;

    struct Request {
        uint8_t Type;
        std::vector<uint8_t> Body;
    };

    // `salt` is the key salt the endpoint shares with the tool.
    explicit SimulatedCellularEndpoint(std::string salt = {});
    SimulatedCellularEndpoint(const SimulatedCellularEndpoint&) = delete;
    SimulatedCellularEndpoint& operator=(const SimulatedCellularEndpoint&) = delete;

    void AttachTo(FakeChannel& channel) { carrier_.AttachTo(channel); }
    void AttachTo(Communication::CrossOverRawCommunications& deviceEnd) { carrier_.AttachTo(deviceEnd); }
    void Serve(Pty& pty) { carrier_.Serve(pty); }
    void Detach() { carrier_.Detach(); }

    std::vector<uint8_t> Feed(std::span<const uint8_t> bytes);

    // The reply body of a type (any type not handled below answers with it).
    void SetRegister(uint8_t type, std::vector<uint8_t> body);
    void SetFirmwareVersion(std::string version);
    // Interval records (24 bytes each) of a unit.
    void SetHistory(uint8_t unit, std::vector<std::vector<uint8_t>> records);
    // No answer at all to frames of this type.
    void SetSilent(uint8_t type, bool silent);
    // The next `count` program blocks are answered CommandFailed.
    void RefuseBlocks(int count);
    // The first block sent at `index` (every one when `always`) is answered
    // CommandFailed, and the endpoint asks for the image from `askFor` (at
    // most what it holds; it drops what it held from there).
    void RefuseBlockAt(uint32_t index, uint32_t askFor, bool always = false);
    // Every program block is answered Ok with this index and its bytes dropped.
    void AnswerBlocksAt(uint32_t index);
    // A block taken is answered with its offset plus the whole block's length,
    // filler included, so the last one answers an index past the image's end.
    void AnswerWholeBlocks(bool whole);
    // The endpoint already holds these first bytes of the image from an
    // interrupted update: entering answers their length as the index.
    void ResumeWith(std::vector<uint8_t> held);
    // After a complete image the endpoint reports this version (the announced one when empty).
    void SetVersionAfterUpdate(std::string version);
    // Answer the wake-up burst at all.
    void SetWakeupAnswer(bool answer);

    std::vector<Request> Requests() const;
    std::vector<Request> RequestsOf(uint8_t type) const;
    std::string SerialNumber() const;
    // Whether the last serial number came with the key of its full text.
    bool KeyAccepted() const;
    std::vector<uint8_t> ReceivedImage() const;
    int WakeupCount() const;

    static std::vector<uint8_t> Frame(uint8_t type, std::span<const uint8_t> body);

private:
    std::optional<std::vector<uint8_t>> Handle(uint8_t type, const std::vector<uint8_t>& body);
    void Apply(uint8_t type, const std::vector<uint8_t>& body);

    mutable std::mutex mutex_;
    std::string salt_;
    std::vector<uint8_t> pending_;
    std::size_t zeroRun_ = 0;
    std::map<uint8_t, std::vector<uint8_t>> registers_;
    std::map<uint8_t, std::vector<std::vector<uint8_t>>> history_;
    // Current readings written per unit; a unit never written answers its register.
    std::map<uint8_t, std::vector<uint8_t>> readings_;
    // Channel configurations per unit, once one was written.
    std::map<uint8_t, std::vector<uint8_t>> channels_;
    std::map<uint16_t, uint8_t> ram_;
    std::map<uint8_t, bool> silent_;
    std::string firmwareVersion_ = "V1.0.0";
    std::string versionAfterUpdate_;
    std::string announcedVersion_;
    std::string serialNumber_;
    bool keyAccepted_ = false;
    int refuse_ = 0;
    struct Rewind {
        uint32_t Index;
        uint32_t AskFor;
        bool Always;
    };
    std::optional<Rewind> rewind_;
    std::optional<uint32_t> answerAt_;
    bool wholeBlocks_ = false;
    std::vector<uint8_t> held_;
    bool wakeupAnswer_ = true;
    int wakeups_ = 0;
    bool inBootloader_ = false;
    uint32_t imageSize_ = 0;
    std::vector<uint8_t> image_;
    RequestLog<Request> requests_;

    // Last, so it detaches before the state its feed uses goes away.
    SimulatedCarrier carrier_{[this](std::span<const uint8_t> bytes) { return Feed(bytes); }};
};

}  // namespace Varnok::Testing
