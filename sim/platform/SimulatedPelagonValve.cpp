/*
 * Plays a valve whose travel advances with status reads and not with time, so a test sees the same
 * positions on each run. Install binds the handlers for three keys to one object; Command sets the
 * target and zeroes the counters, and each Report that follows moves the valve a step before
 * answering. The members are guarded by one mutex, because the handlers and the test's own calls
 * may come from different threads. The OnPoll hook runs with that mutex released, so it can call
 * the valve's public methods.
 */
#include "sim/platform/SimulatedPelagonValve.hpp"

#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Testing {

using namespace Pelagon;
using Bytes = SimulatedPelagonDevice::Bytes;

namespace {

constexpr uint8_t PositionSubKey = 0x19;
constexpr uint8_t RehomeSubKey = 0xD7;
constexpr uint8_t FullOpen = 100;
constexpr uint16_t Refused = 0x0001;

// Sub-key entries (u8 sub-key, u8 length, value); a cut last entry is left out.
std::vector<std::pair<uint8_t, Bytes>> Entries(const Bytes& value) {
    std::vector<std::pair<uint8_t, Bytes>> entries;
    // The first test keeps value[at + 1] inside the buffer, the second keeps the entry's data
    // inside it. For 19 01 28 D7 04 01 the first entry is taken, then at is 3 and 3 + 2 + 4
    // exceeds 6, so the loop ends with one entry.
    for (std::size_t at = 0; at + 2 <= value.size() && at + 2 + value[at + 1] <= value.size(); at += 2u + value[at + 1])
        entries.emplace_back(value[at], Bytes(value.begin() + static_cast<std::ptrdiff_t>(at + 2),
                                              value.begin() + static_cast<std::ptrdiff_t>(at + 2 + value[at + 1])));
    return entries;
}

// Returns a pointer into the caller's table, not a copy, so it is good only while the table stands
// unchanged. With duplicate keys the first wins; null means the key is absent.
const Bytes* Find(const SimulatedPelagonDevice::KeyTable& keys, uint16_t key) {
    for (const auto& [k, value] : keys)
        if (k == key) return &value;
    return nullptr;
}

}  // namespace

SimulatedPelagonValve::SimulatedPelagonValve(const SimulatedPelagonDevice::KeyTable& keys)
    : SimulatedPelagonValve(keys, Settings{}) {}

// A key absent from the table leaves the member defaults: host status 0 and position 100. The
// table is read here only, so later changes to it don't reach the valve.
SimulatedPelagonValve::SimulatedPelagonValve(const SimulatedPelagonDevice::KeyTable& keys, Settings settings)
    : settings_(settings) {
    if (const auto* reported = Find(keys, PelagonExtendedKey::ValveReportedParameters.Value())) {
        reported_ = *reported;
        // position_ and from_ start equal, as for a valve at rest.
        for (const auto& [subKey, value] : Entries(reported_))
            if (subKey == PositionSubKey && !value.empty()) position_ = from_ = value[0];
    }
    // The status is little-endian: bytes 01 02 give 0x0201. A value shorter than two bytes is
    // ignored.
    if (const auto* host = Find(keys, PelagonExtendedKey::ValveHostStatus.Value()); host && host->size() >= 2)
        hostStatus_ = static_cast<uint16_t>((*host)[0] | (*host)[1] << 8);
}

void SimulatedPelagonValve::Install(SimulatedPelagonDevice& device) {
    device.SetHandler(PelagonExtendedKey::ValveReportedParameters.Value(),
                      [this](const PelagonParameter&, Reply& reply) { Report(reply); });
    // Reading the host status neither counts as a poll nor calls the hook.
    device.SetHandler(PelagonExtendedKey::ValveHostStatus.Value(), [this](const PelagonParameter&, Reply& reply) {
        std::lock_guard lock(mutex_);
        reply.Packet.Parameters.Add(PelagonExtendedKey::ValveHostStatus, hostStatus_);
    });
    device.SetHandler(PelagonExtendedKey::ValveHostCommand.Value(),
                      [this](const PelagonParameter& request, Reply& reply) { Command(request, reply); });
}

// Locks twice, with the hook between. The read number is fixed before the hook runs, while the
// position is worked out after it, so a SetPosition made in the hook already shows in this answer.
void SimulatedPelagonValve::Report(Reply& reply) {
    std::function<void(int)> hook;
    int read = 0;
    {
        std::lock_guard lock(mutex_);
        // Empty until a command has been accepted, so earlier reads don't reach the hook. Counting
        // goes on after the valve has arrived, unlike polls_.
        if (statusReads_) {
            read = ++*statusReads_;
            hook = onPoll_;
        }
    }
    if (hook) hook(read);
    std::lock_guard lock(mutex_);
    if (target_) {
        ++polls_;
        // Arrival is tested first, so a PollsToArrive of 0 lands on the first read and never
        // reaches the division below.
        if (settings_.PollsToArrive && polls_ >= *settings_.PollsToArrive) {
            position_ = *target_;
            target_.reset();
        } else if (settings_.PollsToArrive) {
            // Linear travel in int arithmetic, so closing works too: from 100 to 40 in 2 polls,
            // the first read gives 100 + (-60) * 1 / 2 = 70 and the second arrives at 40.
            position_ = static_cast<uint8_t>(from_ + (*target_ - from_) * polls_ / *settings_.PollsToArrive);
        }
    }
    const auto entries = Entries(reported_);
    reply.Packet.Parameters.AddSubKey(PelagonExtendedKey::ValveReportedParameters.Value(),
                                      [&](PelagonSubKeyValueBuilder& s) {
                                          for (const auto& [subKey, value] : entries) {
                                              // The stored entries keep their order and values;
                                              // just the position is replaced, with a single live
                                              // byte. The writer holds its own copy, since shown
                                              // ends with the iteration.
                                              const Bytes shown = subKey == PositionSubKey ? Bytes{position_} : value;
                                              s.Add(subKey, ValueWriter([shown](IO::StreamBase& v) { v.Write(shown); }),
                                                    static_cast<uint16_t>(shown.size()));
                                          }
                                      });
}

void SimulatedPelagonValve::Command(const PelagonParameter& request, Reply& reply) {
    std::unique_lock lock(mutex_);
    Bytes value;
    if (request.HasData()) {
        // Rewound before and after, so the request reads from its start for whoever uses it next.
        request.Data->SeekToBeginning();
        value.resize(request.Length);
        for (auto& b : value) b = request.Data->ReadByte();
        request.Data->SeekToBeginning();
    }
    // Recorded before the answer is chosen, so silent, plainly acknowledged and refused commands
    // are listed too.
    commands_.push_back(value);
    switch (settings_.Answer) {
        case CommandAnswer::Silent: reply.Silent = true; return;
        case CommandAnswer::PlainAcknowledge:
            reply.KeyAcknowledges.emplace_back(PelagonExtendedKey::ValveHostCommand.Value(), 0);
            return;
        case CommandAnswer::Deferred: break;
    }
    std::optional<uint8_t> target;
    for (const auto& [subKey, entry] : Entries(value)) {
        // A later matching entry overrides an earlier one. Entries with another sub-key or length
        // are passed over without an error.
        if (subKey == PositionSubKey && entry.size() == 1) target = entry[0];
        if (subKey == RehomeSubKey && entry.size() == 4) {
            // The code is little-endian: 01 02 03 04 reads as 0x04030201. Each byte is widened
            // first so that the shift by 24 stays unsigned.
            const uint32_t code = static_cast<uint32_t>(entry[0]) | static_cast<uint32_t>(entry[1]) << 8 |
                                  static_cast<uint32_t>(entry[2]) << 16 | static_cast<uint32_t>(entry[3]) << 24;
            if (!settings_.RehomeCode || *settings_.RehomeCode == code) target = FullOpen;
        }
    }
    // A refusal returns before any travel state is touched, so a move already under way carries
    // on.
    if (!target) {
        reply.KeyAcknowledges.emplace_back(PelagonExtendedKey::ValveHostCommand.Value(), Refused);
        return;
    }
    // Travel starts from the current position, so a command taken midway continues from there:
    // stopped at 70, a new target of 100 runs from 70.
    from_ = position_;
    target_ = *target;
    polls_ = 0;
    statusReads_ = 0;
    const uint16_t minWait = settings_.MinWait;
    const uint16_t maxWait = settings_.MaxWait;
    // Four 16-bit fields make up the 8 bytes declared below. The waits are copied into the writer,
    // so it needs neither the valve nor its lock.
    reply.Packet.Parameters.Add(PelagonCoreKey::DeferredAcknowledge.Value(),
                                ValueWriter([minWait, maxWait](IO::StreamBase& s) {
                                    s.WriteUInt16(PelagonExtendedKey::ValveHostCommand.Value())
                                        .WriteUInt16(PelagonExtendedKey::ValveHostStatus.Value())
                                        .WriteUInt16(minWait)
                                        .WriteUInt16(maxWait);
                                }),
                                8);
    // Copied under the lock and called after its release; the mutex is not recursive, so a hook
    // calling SetPosition would otherwise deadlock.
    const auto hook = onPoll_;
    lock.unlock();
    if (hook) hook(0);
}

void SimulatedPelagonValve::OnPoll(std::function<void(int)> hook) {
    std::lock_guard lock(mutex_);
    onPoll_ = std::move(hook);
}

// Ends any travel and leaves the valve at rest here. The read count is kept, so the hook goes on
// being called.
void SimulatedPelagonValve::SetPosition(uint8_t percent) {
    std::lock_guard lock(mutex_);
    position_ = from_ = percent;
    target_.reset();
}

void SimulatedPelagonValve::SetHostStatus(uint16_t status) {
    std::lock_guard lock(mutex_);
    hostStatus_ = status;
}

uint8_t SimulatedPelagonValve::Position() const {
    std::lock_guard lock(mutex_);
    return position_;
}

std::vector<Bytes> SimulatedPelagonValve::Commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

}  // namespace Varnok::Testing
