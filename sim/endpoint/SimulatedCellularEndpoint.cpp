/*
 * Plays a cellular endpoint in memory: bytes go into Feed, which finds wake-ups and whole requests
 * in them and returns the framed replies. Each request with a good checksum is recorded, then
 * answered by Handle from state the setters prepare. Types without an answer of their own fall
 * back to the stored registers, and Apply makes an accepted write visible to later reads. A
 * firmware update starts with 0x90 and goes on with 0x93 blocks, each at the position the image
 * has reached. Feed holds the mutex for the whole call, so Handle and Apply run under it and must
 * not lock it again.
 */
#include "sim/endpoint/SimulatedCellularEndpoint.hpp"

#include <algorithm>
#include <utility>

#include "endpoint/cellular/EncryptionKeyGenerator.hpp"

namespace Varnok::Testing {

namespace {

// A missing or shorter battery record is padded to this size before its type byte is written.
constexpr std::size_t BatteryRecordSize = 7;

// The sum keeps its low byte only: 0xF0 and 0x20 add up to 0x110 and give 0x10.
uint8_t Sum(std::span<const uint8_t> bytes) {
    unsigned sum = 0;
    for (const auto b : bytes) sum += b;
    return static_cast<uint8_t>(sum);
}

// Low byte first: 10 02 00 00 reads as 0x210, or 528. There is no bounds check, so four bytes must
// exist from `at` on.
uint32_t U32(const std::vector<uint8_t>& body, std::size_t at) {
    return static_cast<uint32_t>(body[at]) | static_cast<uint32_t>(body[at + 1]) << 8 |
           static_cast<uint32_t>(body[at + 2]) << 16 | static_cast<uint32_t>(body[at + 3]) << 24;
}

void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The closing zero is part of the reply, so an empty text still gives one byte.
std::vector<uint8_t> Text(const std::string& text) {
    std::vector<uint8_t> out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

}  // namespace

SimulatedCellularEndpoint::SimulatedCellularEndpoint(std::string salt) : salt_(std::move(salt)) {}

std::vector<uint8_t> SimulatedCellularEndpoint::Frame(uint8_t type, std::span<const uint8_t> body) {
    // The length counts the 0x00, the type and the checksum besides the body, but not the start
    // byte or itself. An empty body gives length 3 in a frame of 6 bytes.
    const std::size_t length = body.size() + 3;
    std::vector<uint8_t> frame{ReplyStart, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), 0x00, type};
    frame.insert(frame.end(), body.begin(), body.end());
    // The checksum covers everything before it, the start byte and the length included.
    frame.push_back(Sum(frame));
    return frame;
}

// Input may be split anywhere: an unfinished request stays in pending_ for the next call. One call
// can return several replies in a row, or nothing.
std::vector<uint8_t> SimulatedCellularEndpoint::Feed(std::span<const uint8_t> bytes) {
    std::lock_guard<std::mutex> guard(mutex_);
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::vector<uint8_t> out;
    std::size_t at = 0;
    while (at < pending_.size()) {
        const uint8_t b = pending_[at];
        // The run of zeros is a member, so a wake-up is still recognised when its zeros and its
        // 0x95 come in different calls.
        if (b == 0x00) {
            ++zeroRun_;
            ++at;
            continue;
        }
        // Only a 0x95 directly behind at least one zero is a wake-up. It is counted even when the
        // answer is switched off.
        if (b == 0x95 && zeroRun_ > 0) {
            zeroRun_ = 0;
            ++at;
            ++wakeups_;
            if (wakeupAnswer_) {
                const auto frame = Frame(0x02, {});
                out.insert(out.end(), frame.begin(), frame.end());
            }
            continue;
        }
        zeroRun_ = 0;
        if (b != RequestStart) {
            ++at;
            continue;
        }
        // Stopping here leaves `at` on the start byte, so the next call reads the same header
        // again with more bytes behind it.
        if (at + 3 > pending_.size()) break;
        const std::size_t length = pending_[at + 1] | static_cast<std::size_t>(pending_[at + 2]) << 8;
        // A shorter length has no room for the 0x00, the type and the checksum, which the indexing
        // below relies on. Only the start byte is dropped, so a real request right behind it is
        // still found.
        if (length < 3) {
            ++at;
            continue;
        }
        if (at + 3 + length > pending_.size()) break;
        const std::span<const uint8_t> frame(pending_.data() + at, 3 + length);
        // The frame is consumed before its checksum is tested: a bad one is dropped whole, neither
        // recorded nor answered.
        at += 3 + length;
        if (Sum(frame.first(frame.size() - 1)) != frame.back()) continue;
        const uint8_t type = frame[4];
        // The body lies between the type and the checksum: length 5 makes a frame of 8 bytes with
        // a body of 2.
        const std::vector<uint8_t> body(frame.begin() + 5, frame.end() - 1);
        // Recording comes before the answer, so requests to a silent type show up as well.
        requests_.Add(Request{type, body});
        const auto answer = Handle(type, body);
        if (!answer) continue;
        const auto reply = Frame(type, *answer);
        out.insert(out.end(), reply.begin(), reply.end());
    }
    // The erase waits until the loop is done because `frame` points into pending_.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
    return out;
}

// No value means no reply at all. A case that breaks instead of returning goes on to the register
// lookup at the end.
std::optional<std::vector<uint8_t>> SimulatedCellularEndpoint::Handle(uint8_t type, const std::vector<uint8_t>& body) {
    // Silence is tested first, so an unanswered request changes no state here.
    if (silent_[type]) return std::nullopt;
    switch (type) {
        case 0x01: return Text(firmwareVersion_);
        case 0x05: return Text(serialNumber_);
        case 0x06: {
            // unit, text, 32-byte key; the endpoint checks it against the key of the text it stores
            const auto end = std::find(body.begin() + 1, body.end(), uint8_t{0});
            // The serial number is stored and answered with 0x00 even when the key does not match;
            // only keyAccepted_ tells the difference.
            serialNumber_.assign(body.begin() + 1, end);
            const std::vector<uint8_t> key(end + 1, body.end());
            const auto expected =
                Communication::Teskar::Cellular::EncryptionKeyGenerator::Generate(serialNumber_, salt_);
            // The sizes are compared first because std::equal reads as many expected bytes as the
            // key has.
            keyAccepted_ = key.size() == expected.size() && std::equal(key.begin(), key.end(), expected.begin());
            return std::vector<uint8_t>{0x00};
        }
        case 0x70: {
            const auto& records = history_[body.at(0)];
            // The count goes out low byte first: 300 records give 2C 01.
            return std::vector<uint8_t>{static_cast<uint8_t>(records.size()),
                                        static_cast<uint8_t>(records.size() >> 8)};
        }
        case 0x71: {
            const auto& records = history_[body.at(0)];
            const std::size_t start = body.at(1) | static_cast<std::size_t>(body.at(2)) << 8;
            // The count is cut to what is left: with 10 records, start 8 and 5 asked for, 2 are
            // sent. A start at or past the end gives 0 instead of an unsigned wrap.
            const std::size_t count =
                std::min<std::size_t>(body.at(3), records.size() > start ? records.size() - start : 0);
            std::vector<uint8_t> out{static_cast<uint8_t>(count)};
            for (std::size_t i = 0; i < count; ++i)
                out.insert(out.end(), records[start + i].begin(), records[start + i].end());
            return out;
        }
        case 0x90: {
            const auto end = std::find(body.begin() + 4, body.end(), uint8_t{0});
            announcedVersion_.assign(body.begin() + 4, end);
            imageSize_ = U32(body, static_cast<std::size_t>(end - body.begin()) + 1);
            // The image starts from the bytes held earlier, and the reply names their number as
            // the position to go on from; with nothing held that is 0.
            image_ = held_;
            inBootloader_ = true;
            std::vector<uint8_t> out{0x00, 0x01};
            PutU32(out, static_cast<uint32_t>(image_.size()));
            return out;
        }
        case 0x93: {
            const uint32_t index = U32(body, 0);
            std::vector<uint8_t> out;
            // A fixed answer overrides every other rule for blocks, and the block's data is not
            // stored.
            if (answerAt_) {
                out = {0x00, 0x01};
                PutU32(out, *answerAt_);
                return out;
            }
            const bool rewind = rewind_ && rewind_->Index == index;
            // A block is taken only in the bootloader and exactly at the end of the image.
            // Otherwise the reply is 0xFF with the position the endpoint wants next.
            if (!inBootloader_ || refuse_ > 0 || rewind || index != image_.size()) {
                if (refuse_ > 0) --refuse_;
                if (rewind) {
                    // A rewind can only shorten the image: with 512 bytes held and 256 asked for,
                    // the last 256 must be sent again. Unless it is set to always, it works once.
                    image_.resize(std::min<std::size_t>(rewind_->AskFor, image_.size()));
                    if (!rewind_->Always) rewind_.reset();
                }
                out = {0xFF, 0x01};
                PutU32(out, static_cast<uint32_t>(image_.size()));
                return out;
            }
            // Bytes past the announced size are left out: at 900 of 1000, a block of 256 adds 100.
            const std::size_t take = std::min<std::size_t>(body.size() - 4, imageSize_ - image_.size());
            image_.insert(image_.end(), body.begin() + 4, body.begin() + 4 + static_cast<std::ptrdiff_t>(take));
            // The last byte ends the bootloader, so a further block is refused, and the new
            // version is reported from then on.
            if (image_.size() >= imageSize_) {
                inBootloader_ = false;
                firmwareVersion_ = versionAfterUpdate_.empty() ? announcedVersion_ : versionAfterUpdate_;
            }
            out = {0x00, 0x01};
            // In whole-block mode the position counts the full block, padding too: the block of
            // 256 at 900 answers 1156 instead of 1000.
            PutU32(out, wholeBlocks_ ? index + static_cast<uint32_t>(body.size() - 4)
                                     : static_cast<uint32_t>(image_.size()));
            return out;
        }
        // Leaving the bootloader this way keeps both the firmware version and the partial image.
        case 0x94: inBootloader_ = false; return std::vector<uint8_t>{0x00};
        case 0x0F:
            // `contains` comes first because the index operator could add an entry. A reading that
            // was never set falls back to the register.
            if (!body.empty() && readings_.contains(body[0])) return readings_[body[0]];
            break;
        case 0x15:
            if (!body.empty() && channels_.contains(body[0])) return channels_[body[0]];
            break;
        case 0x73:
            if (body.size() >= 3) {
                // The address is low byte first, and 0x01 in the third byte asks for a second
                // byte. After 0xFFFF the address wraps to 0.
                const auto address = static_cast<uint16_t>(body[0] | body[1] << 8);
                if (!ram_.contains(address)) break;
                std::vector<uint8_t> out{ram_[address]};
                if (body[2] == 0x01) out.push_back(ram_[static_cast<uint16_t>(address + 1)]);
                return out;
            }
            break;
        default: break;
    }
    // A type without a register is answered with a plain 0x00. The reply is copied before Apply
    // runs, so a write is answered with the old state; a register whose first byte is not 0x00
    // refuses the write and nothing changes.
    const auto found = registers_.find(type);
    std::vector<uint8_t> reply = found != registers_.end() ? found->second : std::vector<uint8_t>{0x00};
    // A write the endpoint takes shows in the read that follows.
    if (!reply.empty() && reply[0] == 0x00) Apply(type, body);
    return reply;
}

// A body of the wrong size is ignored here, though its reply has already been chosen as accepted.
void SimulatedCellularEndpoint::Apply(uint8_t type, const std::vector<uint8_t>& body) {
    switch (type) {
        // Writes whose body is the reply of the read one type below.
        case 0x04:
        case 0x08:
        case 0x0A:
        case 0x0D:
        case 0x1A:
        case 0x1C:
        case 0x1E:
        // For example, the body of 0x04 is stored under 0x03 and comes back whole when 0x03 is
        // read.
        case 0x20: registers_[static_cast<uint8_t>(type - 1)] = body; break;
        case 0x10:
            // The first byte selects the reading and the other four are its value, which 0x0F then
            // returns without the selector.
            if (body.size() == 5) readings_[body[0]].assign(body.begin() + 1, body.end());
            break;
        case 0x16:
            // Only the adaptor byte is written; the channel type stays as it was.
            if (body.size() == 2) {
                // The first write to a channel copies the shared 0x15 register, so its other bytes
                // stay as they read before. From then on the channel has its own record.
                if (!channels_.contains(body[0])) {
                    const auto found = registers_.find(0x15);
                    channels_[body[0]] = found != registers_.end() ? found->second : std::vector<uint8_t>{};
                }
                auto& channel = channels_[body[0]];
                if (channel.size() < 2) channel.resize(2, 0x00);
                channel[1] = body[1];
            }
            break;
        case 0x52:
            // The battery type is the first byte of the battery record.
            if (!body.empty()) {
                // The rest of the record is kept, so a changed type does not disturb the other
                // battery values.
                auto& battery = registers_[0x51];
                if (battery.size() < BatteryRecordSize) battery.resize(BatteryRecordSize, 0x00);
                battery[0] = body[0];
            }
            break;
        case 0x72:
            // The unit's records are gone, so the next 0x70 reports 0.
            if (!body.empty()) history_[body[0]].clear();
            break;
        case 0x74:
            if (body.size() >= 4) {
                const auto address = static_cast<uint16_t>(body[0] | body[1] << 8);
                // Data starts at the fourth byte: address 0x0100 with 5 body bytes sets 0x0100 and
                // 0x0101.
                for (std::size_t i = 3; i < body.size(); ++i) ram_[static_cast<uint16_t>(address + i - 3)] = body[i];
            }
            break;
        default: break;
    }
}

// The lock lets a test change the state while another thread is in Feed; the change then counts
// from the next call.
void SimulatedCellularEndpoint::SetRegister(uint8_t type, std::vector<uint8_t> body) {
    std::lock_guard<std::mutex> guard(mutex_);
    registers_[type] = std::move(body);
}
void SimulatedCellularEndpoint::SetFirmwareVersion(std::string version) {
    std::lock_guard<std::mutex> guard(mutex_);
    firmwareVersion_ = std::move(version);
}
void SimulatedCellularEndpoint::SetHistory(uint8_t unit, std::vector<std::vector<uint8_t>> records) {
    std::lock_guard<std::mutex> guard(mutex_);
    history_[unit] = std::move(records);
}
void SimulatedCellularEndpoint::SetSilent(uint8_t type, bool silent) {
    std::lock_guard<std::mutex> guard(mutex_);
    silent_[type] = silent;
}
// The next `count` blocks are refused, whatever their position, each asking for the current end of
// the image.
void SimulatedCellularEndpoint::RefuseBlocks(int count) {
    std::lock_guard<std::mutex> guard(mutex_);
    refuse_ = count;
}
void SimulatedCellularEndpoint::RefuseBlockAt(uint32_t index, uint32_t askFor, bool always) {
    std::lock_guard<std::mutex> guard(mutex_);
    rewind_ = Rewind{index, askFor, always};
}
void SimulatedCellularEndpoint::AnswerBlocksAt(uint32_t index) {
    std::lock_guard<std::mutex> guard(mutex_);
    answerAt_ = index;
}
void SimulatedCellularEndpoint::AnswerWholeBlocks(bool whole) {
    std::lock_guard<std::mutex> guard(mutex_);
    wholeBlocks_ = whole;
}
// These bytes count only from the next 0x90, which copies them into the image; an update already
// running is not touched.
void SimulatedCellularEndpoint::ResumeWith(std::vector<uint8_t> held) {
    std::lock_guard<std::mutex> guard(mutex_);
    held_ = std::move(held);
}
// An empty text means that the version announced in 0x90 is taken over.
void SimulatedCellularEndpoint::SetVersionAfterUpdate(std::string version) {
    std::lock_guard<std::mutex> guard(mutex_);
    versionAfterUpdate_ = std::move(version);
}
void SimulatedCellularEndpoint::SetWakeupAnswer(bool answer) {
    std::lock_guard<std::mutex> guard(mutex_);
    wakeupAnswer_ = answer;
}
std::vector<SimulatedCellularEndpoint::Request> SimulatedCellularEndpoint::Requests() const { return requests_.All(); }
std::vector<SimulatedCellularEndpoint::Request> SimulatedCellularEndpoint::RequestsOf(uint8_t type) const {
    return requests_.Of(type);
}
std::string SimulatedCellularEndpoint::SerialNumber() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return serialNumber_;
}
bool SimulatedCellularEndpoint::KeyAccepted() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return keyAccepted_;
}
// The result is a copy made under the lock, so it stays unchanged while more blocks arrive.
std::vector<uint8_t> SimulatedCellularEndpoint::ReceivedImage() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return image_;
}
int SimulatedCellularEndpoint::WakeupCount() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return wakeups_;
}

}  // namespace Varnok::Testing
