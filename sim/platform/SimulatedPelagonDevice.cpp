/*
 * Plays the far end of a byte stream: Feed gathers incoming bytes, picks out wake-up bursts and
 * framed requests, and returns the replies. Answer takes each parameter of a request to the
 * handler set for its key or else to the store, then adds the acknowledgements and applies a
 * queued fault. One mutex guards the state; the public methods that touch it take the lock, and
 * the private ones run while Feed holds it. The mutex is not recursive, so a handler must not call
 * SetValue, Value or another locking method of the same device.
 */
#include "sim/platform/SimulatedPelagonDevice.hpp"

#include <algorithm>
#include <variant>

#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "platform/protocol/PelagonFrameCodec.hpp"
#include "platform/protocol/PelagonFramingPacket.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "platform/protocol/PelagonTable.hpp"
#include "transport/frames/IRFrames.hpp"

namespace Varnok::Testing {

using namespace Varnok::Pelagon;

namespace {

constexpr std::size_t BurstZeros = 1000;
constexpr uint8_t BurstEnd = 0x95;

SimulatedPelagonDevice::Bytes ValueOf(const PelagonParameter& parameter) {
    // A parameter without data gives an empty value. The stream is rewound before and after, since
    // the same parameter may be read more than once, as Act does.
    if (!parameter.HasData()) return {};
    parameter.Data->SeekToBeginning();
    auto bytes = parameter.Data->Read(parameter.Length);
    parameter.Data->SeekToBeginning();
    return bytes;
}

}  // namespace

std::size_t SimulatedPelagonDevice::Table::Width() const {
    // The type's remainder by 4 sets the width: type 1 or 5 has 1 byte, 2 or 6 has 2, 3 or 7 has
    // 4, and 4 or 8 has 8.
    return DataType % 4 == 1 ? 1 : DataType % 4 == 2 ? 2 : DataType % 4 == 3 ? 4 : 8;
}

SimulatedPelagonDevice::SimulatedPelagonDevice() {
    SetProductCode(0x0700);
    // These handlers hold `this`, so a copied device would run them on the one it was copied from;
    // the class therefore cannot be copied.
    handlers_[PelagonExtendedKey::TableReadCommand.Value()] = [this](const PelagonParameter& r, Reply& reply) {
        ReadTable(r, reply);
    };
    handlers_[PelagonExtendedKey::TableWriteResponse.Value()] = [this](const PelagonParameter& r, Reply& reply) {
        WriteTable(r, reply);
    };
    handlers_[PelagonExtendedKey::QuorinActionCommand.Value()] = [this](const PelagonParameter& r, Reply& reply) {
        Act(r, reply);
    };
}

SimulatedPelagonDevice::Bytes SimulatedPelagonDevice::Feed(std::span<const uint8_t> bytes) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Input may be split anywhere: pending_ keeps an unfinished frame and zeroRun_ an unfinished
    // burst between calls. 600 zeros in one call, then 400 and the end byte in the next, still
    // wake the device.
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    Bytes out;
    std::size_t at = 0;
    while (at < pending_.size()) {
        const uint8_t b = pending_[at];
        if (b == 0x00) {
            ++zeroRun_;
            ++at;
            continue;
        }
        // After a shorter run the end byte falls through, resets the count and is skipped like any
        // other byte that starts no frame.
        if (b == BurstEnd && zeroRun_ >= BurstZeros) {
            zeroRun_ = 0;
            ++at;
            ++wakeups_;
            // The burst wakes the device even when no answer to it is sent, and it stays awake
            // until SetAsleep(true).
            asleep_ = false;
            // An empty answersLeft_ is unequal to 0, so without a limit the burst is answered.
            // Answering a burst does not use up the count.
            if (wakeupAnswer_ && answersLeft_ != 0) {
                // Body 05: the newer platform, as the auto-sensing detection tells it.
                const uint8_t family[] = {0x05};
                const auto reply = Communication::Frames::ExtendedIRCodec::Encode(0x4B, 0x00, *wakeupAnswer_, family);
                out.insert(out.end(), reply.begin(), reply.end());
            }
            continue;
        }
        zeroRun_ = 0;
        if (b != PelagonFrameCodec::Sync) {
            ++at;
            continue;
        }
        const std::span<const uint8_t> rest(pending_.data() + at, pending_.size() - at);
        const auto decoded = PelagonFrameCodec::Decode(rest);
        // The sync byte and what follows it stay in pending_, and the next call decodes again from
        // there.
        if (std::holds_alternative<Communication::Frames::NeedMore>(decoded)) break;
        if (std::holds_alternative<Communication::Frames::Bad>(decoded)) {
            // Just the sync byte is dropped, so a good frame that starts inside the bad bytes is
            // still found.
            ++at;
            continue;
        }
        const auto& frame = std::get<PelagonFrame>(decoded);
        const auto framing = PelagonFramingPacket::Create(rest.first(frame.Consumed));
        at += frame.Consumed;
        // A frame that is not valid, or comes while the device sleeps, is used up without being
        // recorded, answered or counted against the limit.
        if (!framing || !framing->IsValid || asleep_) continue;
        auto request = std::make_shared<PelagonPacket>(framing);
        // Recorded before the limit is tested, so Requests() also shows the frames that got no
        // answer.
        requests_.push_back(request);
        if (answersLeft_ == 0) continue;
        // A frame uses up one answer even if a fault or its handler then holds the reply back.
        // With a limit of 1 the first frame is answered and the next finds 0.
        if (answersLeft_) --*answersLeft_;
        const auto reply = Answer(request);
        out.insert(out.end(), reply.begin(), reply.end());
        // Faults act on the reply alone; the packets added here go out as built.
        AppendAfterWrite(*request, out);
    }
    // Erased once, after the loop, because `at` and the spans given to the decoder refer to places
    // in pending_.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
    return out;
}

SimulatedPelagonDevice::Bytes SimulatedPelagonDevice::Answer(const std::shared_ptr<PelagonPacket>& request) {
    PelagonPacketBuilder packet(*request);
    std::vector<std::pair<uint16_t, uint16_t>> acknowledges;
    Reply reply{packet, acknowledges};
    // Parameters are served in the request's order, so a write to the store followed by a read of
    // the same key in one request gives back the new value.
    for (const auto& parameter : request->Parameters) {
        const auto handler = handlers_.find(parameter->KeyValue);
        if (handler != handlers_.end())
            handler->second(*parameter, reply);
        else
            Serve(*parameter, reply);
    }
    // Tested before the fault queue, so a queued fault waits for the next reply that is built.
    if (reply.Silent) return {};
    // The acknowledgements of all parameters go into one closing entry, 4 bytes for each key and
    // status pair. A request that gathered none gets no such entry.
    if (!acknowledges.empty()) {
        packet.Parameters.Add(PelagonCoreKey::KeyAcknowledge.Value(), [acknowledges](IO::StreamBase& s) {
            for (const auto& [key, status] : acknowledges) s.WriteUInt16(key).WriteUInt16(status);
        });
    }
    auto bytes = packet.Build();
    if (faults_.empty()) return bytes;
    const Fault fault = faults_.front();
    faults_.pop_front();
    switch (fault) {
        case Fault::BadCrc: bytes.back() ^= 0x01; return bytes;
        // The division rounds down: of a 21-byte reply the first 10 bytes go out.
        case Fault::CutFrame: bytes.resize(bytes.size() / 2); return bytes;
        case Fault::Silent: return {};
    }
    return bytes;
}

void SimulatedPelagonDevice::Serve(const PelagonParameter& request, Reply& reply) {
    // This test must come first. Data normally means a write, but for these keys it is the list of
    // asked sub-keys, and storing it would overwrite the value it asks about. Such a key is
    // therefore not changed by requests served here.
    if (request.HasData() && subKeyReads_.contains(request.KeyValue)) {
        ServeAskedSubKeys(request, reply);
        return;
    }
    if (!request.HasData()) {
        const auto stored = store_.find(request.KeyValue);
        // A read of an unknown key adds neither an entry nor an acknowledgement.
        if (stored == store_.end()) return;
        for (const auto& value : stored->second)
            reply.Packet.Parameters.Add(request.KeyValue, [value](IO::StreamBase& s) { s.Write(value); });
        return;
    }
    if (mergedWrites_.contains(request.KeyValue)) {
        MergeWrite(request, reply);
        return;
    }
    // A plain write leaves one value: a key that had three from AddValue answers one afterwards.
    store_[request.KeyValue] = {ValueOf(request)};
    reply.KeyAcknowledges.emplace_back(request.KeyValue, 0);
}

namespace {

// A value's sub-key entries (u8 sub-key, u8 length, value) by sub-key, in
// their order; a cut last entry is left out.
std::vector<std::pair<uint8_t, SimulatedPelagonDevice::Bytes>> Entries(const SimulatedPelagonDevice::Bytes& value) {
    std::vector<std::pair<uint8_t, SimulatedPelagonDevice::Bytes>> entries;
    // The first test makes sure the length byte is there, the second that the whole value is. From
    // 01 01 05 02 04 AA comes just sub-key 1 with 05, as the second entry claims 4 bytes and has
    // 1.
    for (std::size_t at = 0; at + 2 <= value.size() && at + 2 + value[at + 1] <= value.size(); at += 2u + value[at + 1])
        entries.emplace_back(value[at], SimulatedPelagonDevice::Bytes(
                                            value.begin() + static_cast<std::ptrdiff_t>(at + 2),
                                            value.begin() + static_cast<std::ptrdiff_t>(at + 2 + value[at + 1])));
    return entries;
}

std::optional<SimulatedPelagonDevice::Bytes> EntryOf(
    const std::vector<std::pair<uint8_t, SimulatedPelagonDevice::Bytes>>& entries, uint8_t subKey) {
    // The first match counts. An entry of length 0 gives an empty value and not nullopt, so a
    // caller can tell it from a missing one.
    for (const auto& [key, value] : entries)
        if (key == subKey) return value;
    return std::nullopt;
}

constexpr uint8_t IdentifyingSubKey = 1;
// An alarm status's flag that it is active (state 2 or 3).
constexpr uint8_t ActiveFlag = 7;

// `value` (a sub-key list) with the entries of `written` set, in place or added at the end.
SimulatedPelagonDevice::Bytes Merged(const SimulatedPelagonDevice::Bytes& value,
                                     const std::vector<std::pair<uint8_t, SimulatedPelagonDevice::Bytes>>& written) {
    // Stored 01 01 00 05 01 07 with 05 01 09 and 06 01 02 written gives 01 01 00 05 01 09 06 01
    // 02. The list is rebuilt in full, so a written value may differ in length from the one it
    // replaces.
    auto merged = Entries(value);
    for (const auto& [subKey, bytes] : written) {
        const auto wanted = subKey;  // clang 14 cannot capture a structured binding
        auto found = std::find_if(merged.begin(), merged.end(), [&](const auto& e) { return e.first == wanted; });
        if (found == merged.end())
            merged.emplace_back(subKey, bytes);
        else
            found->second = bytes;
    }
    SimulatedPelagonDevice::Bytes out;
    for (const auto& [subKey, bytes] : merged) {
        out.push_back(subKey);
        out.push_back(static_cast<uint8_t>(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

}  // namespace

void SimulatedPelagonDevice::MergeWrite(const PelagonParameter& request, Reply& reply) {
    const auto written = Entries(ValueOf(request));
    const auto id = EntryOf(written, IdentifyingSubKey);
    auto& values = store_[request.KeyValue];
    auto target = values.end();
    for (auto it = values.begin(); it != values.end(); ++it) {
        // A write that names no channel or alarm goes to the first stored value. One that names it
        // needs an equal sub-key 1, and a stored value without that sub-key does not match.
        if (!id || EntryOf(Entries(*it), IdentifyingSubKey) == id) {
            target = it;
            break;
        }
    }
    // The insert may move the vector's storage, so the target is taken from what it returns. The
    // new value starts empty and gets all written entries in the loop below.
    if (target == values.end()) target = values.insert(values.end(), Bytes{});
    const auto& shared = mergedWrites_[request.KeyValue];
    for (auto it = values.begin(); it != values.end(); ++it) {
        auto taken = written;
        // The other values take just the shared sub-keys. With 3 shared, writing sub-keys 1, 3 and
        // 4 for one channel changes sub-key 3 on the rest. Sub-key 1 must stay out of the shared
        // set, or every stored value would take the written channel.
        if (it != target) std::erase_if(taken, [&](const auto& entry) { return !shared.contains(entry.first); });
        if (!taken.empty()) *it = Merged(*it, taken);
    }
    reply.KeyAcknowledges.emplace_back(request.KeyValue, 0);
}

void SimulatedPelagonDevice::Act(const PelagonParameter& request, Reply& reply) {
    // One request may carry several actions, done in order. Whatever they are, the request is then
    // stored and acknowledged with status 0, also when an action changed nothing.
    const auto actions = Entries(ValueOf(request));
    for (const auto& [action, value] : actions) {
        // A clear request with fewer than 8 bytes has no full mask and changes no alarm.
        if (action == QuorinActionCommandSubKey::ClearAlarmStatus.Value() && value.size() >= 8) {
            // The confirmation code, then the mask of the alarm indexes to clear.
            const uint32_t mask = static_cast<uint32_t>(value[4]) | static_cast<uint32_t>(value[5]) << 8 |
                                  static_cast<uint32_t>(value[6]) << 16 | static_cast<uint32_t>(value[7]) << 24;
            for (auto& alarm : store_[PelagonExtendedKey::AlarmDriverStatus.Value()]) {
                const auto entries = Entries(alarm);
                const auto index = EntryOf(entries, AlarmDriverStatusSubKey::AlarmIndex.Value());
                // Mask bytes 05 00 00 00 clear alarms 0 and 2. The remainder keeps the shift below
                // the mask's 32 bits, so index 33 goes by the same bit as index 1.
                if (!index || index->size() != 1 || ((mask >> ((*index)[0] % 32)) & 1) == 0) continue;
                // Inactive, and its active flag down.
                decltype(Entries(alarm)) cleared{{AlarmDriverStatusSubKey::State.Value(), Bytes{0}}};
                // Lowered where the alarm has the flag; one without it does not gain an entry, as
                // Merged would add it.
                if (EntryOf(entries, ActiveFlag)) cleared.emplace_back(ActiveFlag, Bytes{0});
                alarm = Merged(alarm, cleared);
            }
        } else if (action == QuorinActionCommandSubKey::ClearTotalizer.Value()) {
            for (auto& channel : store_[PelagonCoreKey::FlowTotalizer.Value()]) {
                auto zero = Entries(channel);
                // Just the entries that hold the total stay in this list, so merging it back
                // leaves the channel and its other settings as they were. All-zero bytes are zero
                // as a float and as an integer alike, so the two numeric forms need no separate
                // case.
                std::erase_if(zero, [](const auto& entry) {
                    return entry.first != FlowTotalizerSubKey::ValueFloat64.Value() &&
                           entry.first != FlowTotalizerSubKey::ValueInteger32.Value() &&
                           entry.first != FlowTotalizerSubKey::ValueString.Value();
                });
                // The shown text keeps its layout, its digits turned to zeros.
                for (auto& [subKey, bytes] : zero)
                    for (auto& b : bytes)
                        b = subKey != FlowTotalizerSubKey::ValueString.Value() ? 0 : b >= '0' && b <= '9' ? '0' : b;
                channel = Merged(channel, zero);
            }
        }
    }
    // The last action stays readable, as the device's command register.
    store_[request.KeyValue] = {ValueOf(request)};
    reply.KeyAcknowledges.emplace_back(request.KeyValue, 0);
}

void SimulatedPelagonDevice::ServeAskedSubKeys(const PelagonParameter& request, Reply& reply) {
    request.Data->SeekToBeginning();
    const auto asked = request.ExtractSubKeys();
    request.Data->SeekToBeginning();
    const auto stored = store_.find(request.KeyValue);
    if (stored == store_.end()) return;
    // Each stored value gives one reply entry, left empty when it has none of the asked sub-keys.
    for (const auto& value : stored->second) {
        Bytes answer;
        // Entries of u8 sub-key, u8 length and value; a cut last entry is left out.
        for (std::size_t at = 0; at + 2 <= value.size() && at + 2 + value[at + 1] <= value.size();
             at += 2u + value[at + 1]) {
            // With 01 01 00 02 01 07 stored and sub-key 2 asked for, the answer is 02 01 07.
            if (!asked.ContainsKey(value[at])) continue;
            answer.insert(answer.end(), value.begin() + static_cast<std::ptrdiff_t>(at),
                          value.begin() + static_cast<std::ptrdiff_t>(at + 2 + value[at + 1]));
        }
        reply.Packet.Parameters.Add(request.KeyValue, [answer](IO::StreamBase& s) { s.Write(answer); });
    }
}

void SimulatedPelagonDevice::ReadTable(const PelagonParameter& request, Reply& reply) {
    const auto range = ValueOf(request);
    // The request is 5 bytes: table, first row, first column, last row, last column, both ends
    // included. Another length or an unknown table is refused with status 0xFF00.
    const auto table = range.size() == 5 ? tables_.find(range[0]) : tables_.end();
    if (table == tables_.end()) {
        reply.KeyAcknowledges.emplace_back(request.KeyValue, 0xFF00);
        return;
    }
    const auto& t = table->second;
    // The reply repeats the 5 range bytes, adds the data type and then the cells row by row. 32
    // rows of one 1-byte cell make 6 + 32 bytes.
    Bytes block(range.begin(), range.end());
    block.push_back(t.DataType);
    // The counters are int because a one-byte counter would wrap from 255 to 0 and never pass a
    // last row of 255.
    for (int r = range[1]; r <= range[3]; ++r)
        for (int c = range[2]; c <= range[4]; ++c) {
            // In a table of 4 columns with 2-byte cells, row 2 column 1 starts at (2 * 4 + 1) * 2
            // = 18. Bytes beyond the stored cells read as 0.
            const std::size_t at = (static_cast<std::size_t>(r) * t.Columns + static_cast<std::size_t>(c)) * t.Width();
            for (std::size_t i = 0; i < t.Width(); ++i) block.push_back(at + i < t.Cells.size() ? t.Cells[at + i] : 0);
        }
    reply.Packet.Parameters.Add(PelagonExtendedKey::TableReadResponse, block);
}

void SimulatedPelagonDevice::WriteTable(const PelagonParameter& request, Reply& reply) {
    request.Data->SeekToBeginning();
    const PelagonTable block(*request.Data, request.StreamCreator);
    auto& t = tables_[block.TableId];
    // A table without cells takes its type and size from the first block written: one ending at
    // row 3, column 1 makes 4 rows of 2 columns. A table that has cells keeps its own shape.
    if (t.Cells.empty())
        t = Table{
            block.DataType(), static_cast<uint8_t>(block.EndRow + 1), static_cast<uint8_t>(block.EndColumn + 1), {}};
    // Brings the cells to the table's full size first, since SetTable may have given fewer.
    t.Cells.resize(static_cast<std::size_t>(t.Rows) * t.Columns * t.Width(), 0);
    for (const auto& entry : block.Entries) {
        const auto at =
            (static_cast<std::size_t>(entry.get()->Row()) * t.Columns + static_cast<std::size_t>(entry->Column())) *
            t.Width();
        const auto cell = entry->Data()->Read(static_cast<int32_t>(t.Width()));
        // Bytes past the end of the table are dropped, as a write does not make it grow.
        for (std::size_t i = 0; i < cell.size() && at + i < t.Cells.size(); ++i) t.Cells[at + i] = cell[i];
    }
    reply.KeyAcknowledges.emplace_back(request.KeyValue, 0);
}

void SimulatedPelagonDevice::AppendAfterWrite(const PelagonPacket& request, Bytes& out) const {
    for (const auto& parameter : request.Parameters) {
        const auto script = afterWrite_.find(parameter->KeyValue);
        // A read without data sends nothing extra, even for a key that has packets set.
        if (!parameter->HasData() || script == afterWrite_.end()) continue;
        for (const auto& entries : script->second) {
            // Built from a CRC-32 strategy and not from a request, as these packets answer none.
            PelagonPacketBuilder packet(std::make_shared<CRC32IntegrityStrategy>());
            for (const auto& [key, value] : entries)
                packet.Parameters.Add(key, [bytes = value](IO::StreamBase& s) { s.Write(bytes); });
            const auto bytes = packet.Build();
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
    }
}

void SimulatedPelagonDevice::SendAfterWrite(uint16_t key, std::vector<KeyTable> packets) {
    std::lock_guard<std::mutex> guard(mutex_);
    afterWrite_[key] = std::move(packets);
}

void SimulatedPelagonDevice::SetHandler(uint16_t key, Handler handler) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Replaces the handler the key had, also one of the constructor's three. From then on Answer
    // does not ask the store for this key.
    handlers_[key] = std::move(handler);
}

void SimulatedPelagonDevice::SetValue(uint16_t key, Bytes value) {
    std::lock_guard<std::mutex> guard(mutex_);
    store_[key] = {std::move(value)};
}

void SimulatedPelagonDevice::AddValue(uint16_t key, Bytes value) {
    std::lock_guard<std::mutex> guard(mutex_);
    store_[key].push_back(std::move(value));
}

void SimulatedPelagonDevice::Load(const KeyTable& table) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Values are grouped before they reach the store, so a key listed twice keeps both while its
    // old values go. Keys not in the table stay as they are.
    std::map<uint16_t, std::vector<Bytes>> loaded;
    for (const auto& [key, value] : table) loaded[key].push_back(value);
    for (auto& [key, values] : loaded) store_[key] = std::move(values);
}

std::optional<SimulatedPelagonDevice::Bytes> SimulatedPelagonDevice::Value(uint16_t key) const {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto it = store_.find(key);
    // A key can be there with no values: Act leaves it so when it clears alarms or totals that
    // were never stored.
    if (it == store_.end() || it->second.empty()) return std::nullopt;
    return it->second.front();
}

std::vector<SimulatedPelagonDevice::Bytes> SimulatedPelagonDevice::Values(uint16_t key) const {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto it = store_.find(key);
    return it == store_.end() ? std::vector<Bytes>{} : it->second;
}

void SimulatedPelagonDevice::MergeSubKeyWrites(uint16_t key, std::set<uint8_t> shared) {
    std::lock_guard<std::mutex> guard(mutex_);
    mergedWrites_[key] = std::move(shared);
}

void SimulatedPelagonDevice::AnswerAskedSubKeys(uint16_t key) {
    std::lock_guard<std::mutex> guard(mutex_);
    subKeyReads_.insert(key);
}

void SimulatedPelagonDevice::SetProductCode(uint32_t productCode) {
    // Takes no lock here, since SetValue does and a second lock on the same thread would not be
    // allowed. 0x0700 is stored as 00 07 00 00.
    SetValue(PelagonCoreKey::ProductCode.Value(),
             {static_cast<uint8_t>(productCode), static_cast<uint8_t>(productCode >> 8),
              static_cast<uint8_t>(productCode >> 16), static_cast<uint8_t>(productCode >> 24)});
}

void SimulatedPelagonDevice::SetTable(uint8_t tableId, uint8_t dataType, uint8_t rows, uint8_t columns, Bytes cells) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Replaces the whole table. With no cells given, the first write decides type and size in
    // place of the ones set here.
    tables_[tableId] = Table{dataType, rows, columns, std::move(cells)};
}

SimulatedPelagonDevice::Bytes SimulatedPelagonDevice::TableCell(uint8_t tableId, uint8_t row, uint8_t column) const {
    std::lock_guard<std::mutex> guard(mutex_);
    // An unknown table throws std::out_of_range. The cell must lie within the stored bytes, as
    // there is no filling with zeros as in ReadTable.
    const auto& t = tables_.at(tableId);
    const auto at = (static_cast<std::size_t>(row) * t.Columns + column) * t.Width();
    return Bytes(t.Cells.begin() + static_cast<std::ptrdiff_t>(at),
                 t.Cells.begin() + static_cast<std::ptrdiff_t>(at + t.Width()));
}

void SimulatedPelagonDevice::SetAsleep(bool asleep) {
    std::lock_guard<std::mutex> guard(mutex_);
    asleep_ = asleep;
}

void SimulatedPelagonDevice::SetWakeupAnswer(std::optional<uint8_t> messageType) {
    std::lock_guard<std::mutex> guard(mutex_);
    wakeupAnswer_ = messageType;
}

void SimulatedPelagonDevice::FailNext(Fault fault, int count) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Faults queue up behind those already waiting, one for each built reply: two BadCrc and then
    // one Silent spoil the next three.
    for (int i = 0; i < count; ++i) faults_.push_back(fault);
}

void SimulatedPelagonDevice::SetSilentAfter(std::optional<int> frames) {
    std::lock_guard<std::mutex> guard(mutex_);
    // A negative number becomes 0, as Feed stops answering at exactly 0 and would otherwise count
    // on downwards.
    answersLeft_ = frames ? std::optional<int>(std::max(*frames, 0)) : std::nullopt;
}

std::vector<std::shared_ptr<PelagonPacket>> SimulatedPelagonDevice::Requests() const {
    std::lock_guard<std::mutex> guard(mutex_);
    // The list is copied under the lock, but the packets in it are shared with the device.
    return requests_;
}

int SimulatedPelagonDevice::WakeupCount() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return wakeups_;
}

}  // namespace Varnok::Testing
