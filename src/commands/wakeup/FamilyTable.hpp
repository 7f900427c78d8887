#pragma once
// The device families a command can meet and how detection reaches them. A
// detection entry sends one kind of wake-up; the device that answers it is of
// one family ("vor", "drissellcd") or of the one its reply names ("auto").
// A family names the wrapper detection hands back (which opens the family's
// facade and installs its wake-up sender), the delay that sender runs on, and
// the identity the command base reads before the body.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "commands/CommandEnvironment.hpp"
#include "commands/wakeup/IComms.hpp"
#include "transport/IResponse.hpp"
#include "viewmodel/response/ReactResponse.hpp"

namespace Varnok::Ostrel::Commands {

struct FamilyRow {
    DeviceFamily Family;
    // What the wrapper leaves on the channel, in milliseconds; none: the
    // channel is left as detection found it.
    std::optional<int32_t> WakeupDelay;
    // The wrapper over the channel, with the family's facade opened.
    std::unique_ptr<IComms> (*Open)(ChannelPtr channel, const CommandEnvironment& environment);
    // Reads the identity into the envelope and keeps on the wrapper what the
    // body is given; null: the family has none.
    void (*ReadIdentity)(IComms& comms, ViewModel::ReactResponse& response);
};

// One answer of the auto-sensing reply: its message type and, when it
// matters, the first byte of its body.
struct FamilyDecision {
    uint8_t MessageType;
    std::optional<uint8_t> FirstBodyByte;
    DeviceFamily Family;
};

// What one detection has learnt so far.
struct Detection {
    ChannelPtr Channel;
    const CommandEnvironment& Environment;
    // The auto-sensing reply, once it answered.
    std::shared_ptr<Varnok::Communication::Requests::IResponse> AutoReply;
    // A Vor endpoint answered its wake-up and refused the sign-on.
    bool SignOnRefused = false;
};

struct DetectionRow {
    std::string_view Key;
    // Sends the entry's wake-up; true when a device answered it.
    bool (*Wake)(Detection& detection);
    // The family of the device that answered.
    DeviceFamily (*Decide)(const Detection& detection);
};

class FamilyTable {
public:
    FamilyTable() = delete;

    // "auto", "vor", "drissellcd", in the order a fresh process tries them.
    static std::span<const DetectionRow> Detections();
    // None for a key of no entry.
    static const DetectionRow* FindDetection(std::string_view key);

    // The family of an auto-sensing reply by the decisions below "auto";
    // "DI-107" for a reply of none.
    static DeviceFamily Decide(const Varnok::Communication::Requests::IResponse& reply);

    static std::span<const FamilyRow> Families();
    static const FamilyRow& Of(DeviceFamily family);
};

}  // namespace Varnok::Ostrel::Commands
