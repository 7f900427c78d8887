/*
 * Acts as a Vor endpoint fed with raw bytes: Feed finds wake-up bursts and checksummed frames,
 * logs each valid frame and passes it to Handle, whose replies it joins into one output. Handle
 * first takes the host through a fixed sign-on (burst, challenge, word, key) and only then serves
 * identity, memory, and profile requests. Identity and interval data come partly from the same 64
 * KiB memory image that writes change, so a write shows in later replies. Feed holds the mutex
 * throughout, so the helpers it reaches must not lock again.
 */
#include "sim/endpoint/SimulatedVorEndpoint.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "endpoint/vor/TeskarVorWakeUpSender.hpp"
#include "endpoint/vor/VorFrames.hpp"
#include "transport/LegacyPasswordGenerator.hpp"

namespace Varnok::Testing {

namespace {

using Communication::Teskar::Vor::VorCrc;

constexpr uint16_t ReadingAddress = 0x0214;
// A YKT endpoint's fourth reading byte, which its identity carries as byte 9.
constexpr uint16_t ReadingHighByte = ReadingAddress + 3;
constexpr uint16_t IntervalAddress = 0x021A;
// Start, checksum and type make four bytes, the write's address field and the two bytes behind it
// four more, then up to 64 data bytes.
constexpr std::size_t MaxWriteFrame = 4 + 4 + 64;

bool CrcMatches(std::span<const uint8_t> frame) {
    // The checksum is sent high byte first and covers everything from the type byte on, not the
    // start byte. The size test comes first so that no short span is indexed.
    return frame.size() >= 4 && VorCrc(frame.subspan(3)) == static_cast<uint16_t>(frame[1] << 8 | frame[2]);
}

// Settings looked up by number are never found and yield the default; only text keys are served,
// from the public map.
class MapSettings final : public Services::ISettingsProvider {
public:
    // The transparent comparator lets find take a string_view without building a string.
    std::map<std::string, std::string, std::less<>> values;
    std::optional<std::string> Get(std::int32_t) override { return std::nullopt; }
    std::string Get(std::int32_t, std::string_view defaultValue) override { return std::string(defaultValue); }
    std::optional<std::string> Get(std::string_view key) override {
        auto it = values.find(key);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    std::string Get(std::string_view key, std::string_view defaultValue) override {
        return Get(key).value_or(std::string(defaultValue));
    }
};

}  // namespace

std::shared_ptr<Services::ISettingsProvider> SimulatedVorEndpoint::HostSettings(bool withSignOnWord) {
    auto settings = std::make_shared<MapSettings>();
    settings->values[std::string(Communication::LegacyPasswordGenerator::MasterKeySetting)] = TestMasterKeyText();
    // Without the word the key is missing altogether, so a lookup yields nothing or the caller's
    // default.
    if (withSignOnWord)
        settings->values[std::string(Communication::Teskar::Vor::TeskarVorWakeUpSender::SignOnWordSetting)] =
            TestSignOnWord;
    return settings;
}

SimulatedVorEndpoint::SimulatedVorEndpoint(std::string signOnWord, std::string masterKeyText)
    : word_(std::move(signOnWord)), masterKey_(std::move(masterKeyText)), memory_(0x10000, 0x00) {
    // These two bytes are what the profile header reply reports until a write or SetMemory changes
    // them.
    memory_[IntervalAddress] = 60;
    memory_[IntervalAddress + 1] = 0x80;
}

// ---------------------------------------------------------------- stream

std::optional<std::size_t> SimulatedVorEndpoint::FrameLength(std::span<const uint8_t> pending) const {
    // The caller must supply at least four bytes, as the type sits at offset 3. The lengths count
    // the whole frame: 0x03 is four bytes of head plus an eight-byte word or key.
    switch (pending[3]) {
        case 0x01:
        case 0x04:
        case 0x0B: return 4;
        case 0x03: return 12;
        case 0x08: return 9;
        case 0x0C: return 8;
        case 0x09:
            // No length field: the frame ends where its CRC matches.
            for (std::size_t length = 9; length <= pending.size(); ++length) {
                if (CrcMatches(pending.first(length))) return length;
            }
            return std::nullopt;
        // An unknown type counts as a single byte, so Feed steps over the start byte and searches
        // on right behind it.
        default: return 1;
    }
}

std::vector<uint8_t> SimulatedVorEndpoint::Feed(std::span<const uint8_t> bytes) {
    std::lock_guard<std::mutex> guard(mutex_);
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::vector<uint8_t> out;
    std::size_t at = 0;
    while (at < pending_.size()) {
        const uint8_t b = pending_[at];
        if (b == 0x00) {
            // The run is a member, so a burst split over several calls still adds up.
            ++zeroRun_;
            ++at;
            continue;
        }
        if (zeroRun_ >= BurstZeros) {
            // A burst: its own, or another family's (0x95, 0x72), which it ignores.
            zeroRun_ = 0;
            ++at;
            if (b == RequestStart) {
                ++wakeups_;
                // A burst restarts the sign-on from any state, even when signed on. If answering
                // is turned off, it is still counted but leaves the endpoint asleep.
                lock_ = Lock::Asleep;
                if (answersBurst_) {
                    lock_ = Lock::Woken;
                    out.push_back(ReplyStart);
                }
            }
            continue;
        }
        zeroRun_ = 0;
        if (b != RequestStart) {
            ++at;
            continue;
        }
        const std::span<const uint8_t> rest(pending_.data() + at, pending_.size() - at);
        // The type byte has not arrived yet; the rest is kept for the next call.
        if (rest.size() < 4) break;
        const auto length = FrameLength(rest);
        if (!length) {
            // More bytes than the longest write are present and no checksum matched, so this start
            // byte is given up and the search moves on by one. Below that limit the frame may
            // still be growing.
            if (rest.size() > MaxWriteFrame) {
                ++at;
                continue;
            }
            break;
        }
        if (*length > rest.size()) break;
        const auto frame = rest.first(*length);
        at += *length;
        if (*length < 4 || !CrcMatches(frame)) continue;
        const std::vector<uint8_t> payload(frame.begin() + 4, frame.end());
        // Logged before Handle judges it, so the log also holds frames that get no reply, such as
        // those sent before sign-on.
        requests_.Add(Request{frame[3], payload});
        if (auto reply = Handle(frame[3], payload)) out.insert(out.end(), reply->begin(), reply->end());
    }
    // Removes only what was consumed; an unfinished frame moves to the front and is examined again
    // from its start byte.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
    return out;
}

std::vector<uint8_t> SimulatedVorEndpoint::Reply(std::span<const uint8_t> data, bool dummyHead) const {
    std::vector<uint8_t> reply{ReplyStart};
    // Two zero bytes stand between the start byte and the data. Without them and without data the
    // reply is the bare start byte, used as a plain acknowledgement.
    if (dummyHead) reply.insert(reply.end(), {0x00, 0x00});
    reply.insert(reply.end(), data.begin(), data.end());
    return reply;
}

std::optional<std::vector<uint8_t>> SimulatedVorEndpoint::Handle(uint8_t type, const std::vector<uint8_t>& payload) {
    // Each step accepts one frame type only. A wrong type or a wrong word or key gets silence and
    // leaves the state as it was, so the host may try again without a new burst.
    switch (lock_) {
        case Lock::Asleep: return std::nullopt;
        case Lock::Woken:
            if (type != 0x04) return std::nullopt;
            lock_ = Lock::Challenged;
            return Reply(challenge_);
        case Lock::Challenged: {
            if (type != 0x03) return std::nullopt;
            // Kept before the comparison, so SignOnPayloads shows refused attempts too.
            signOns_.push_back(payload);
            std::vector<uint8_t> expected(word_.begin(), word_.end());
            // The frame always carries eight bytes, so a shorter word is padded with zeros and a
            // longer one is cut.
            expected.resize(8, 0x00);
            if (payload != expected) return std::nullopt;
            lock_ = Lock::WordGiven;
            return Reply({}, false);
        }
        case Lock::WordGiven: {
            if (type != 0x03) return std::nullopt;
            signOns_.push_back(payload);
            std::string key = masterKey_;
            // The expected key depends on the challenge, so changing the challenge between the two
            // steps also changes the key that is accepted.
            const auto expected = Communication::LegacyPasswordGenerator::GetKey(challenge_, key);
            if (payload != expected) return std::nullopt;
            lock_ = Lock::SignedOn;
            ++signedOn_;
            return Reply({}, false);
        }
        case Lock::SignedOn: break;
    }

    switch (type) {
        case 0x01: {
            std::vector<uint8_t> data(10, 0x00);
            // Low byte first and only three bytes: a serial of 0x123456 is sent as 56 34 12. Bytes
            // 0, 1 and 5 remain zero.
            data[2] = static_cast<uint8_t>(serial_);
            data[3] = static_cast<uint8_t>(serial_ >> 8);
            data[4] = static_cast<uint8_t>(serial_ >> 16);
            std::copy_n(memory_.begin() + ReadingAddress, 3, data.begin() + 6);
            data[9] = extra_;
            return Reply(data);
        }
        case 0x08: {
            if (payload.size() != 5) return std::nullopt;
            // Addresses come low byte first: 14 02 means 0x0214. Payload byte 4 is the number of
            // bytes to read.
            const auto address = static_cast<uint16_t>(payload[0] | payload[1] << 8);
            return Reply(MemoryAt(address, payload[4]));
        }
        case 0x09: {
            const auto address = static_cast<uint16_t>(payload[0] | payload[1] << 8);
            const auto ignored = ignored_.find(address);
            bool drop = false;
            if (ignored != ignored_.end()) {
                // The writes to let through are used up before the ones to drop. With a count of 2
                // after 1, the first write is stored, the next two are dropped and the fourth is
                // stored. Only a write whose first address matches is affected.
                if (ignored->second.After > 0) {
                    --ignored->second.After;
                } else if (ignored->second.Count > 0) {
                    --ignored->second.Count;
                    drop = true;
                }
            }
            if (!drop) {
                for (std::size_t i = 4; i < payload.size(); ++i) {
                    const auto at = static_cast<uint16_t>(address + i - 4);
                    memory_[at] = payload[i];
                    // Keeps the identity in step when a write covers the fourth reading byte, for
                    // example four bytes starting at 0x0214.
                    if (at == ReadingHighByte) extra_ = payload[i];
                }
            }
            // A dropped write is acknowledged like a stored one; the host can tell only by reading
            // the memory back.
            return Reply({}, false);
        }
        case 0x0B: return Reply({}, false);
        case 0x0C: {
            if (payload.size() != 4) return std::nullopt;
            const auto start = static_cast<uint16_t>(payload[0] | payload[1] << 8);
            const auto count = static_cast<uint16_t>(payload[2] | payload[3] << 8);
            // Start 1 with count 0 asks for the header, not for reads, and is answered even when
            // downloads are silenced.
            if (start == 1 && count == 0) {
                const auto total = static_cast<uint16_t>(profile_.size());
                const std::vector<uint8_t> header{0x00, memory_[IntervalAddress], memory_[IntervalAddress + 1],
                                                  static_cast<uint8_t>(total), static_cast<uint8_t>(total >> 8)};
                return Reply(header);
            }
            if (downloadSilent_) return std::nullopt;
            return Download(start, count);
        }
        default: return std::nullopt;
    }
}

std::vector<uint8_t> SimulatedVorEndpoint::Download(uint16_t start, uint16_t count) {
    // The download's own reply, then its frames.
    std::vector<uint8_t> out{ReplyStart, 0x00, 0x00, 0x00};
    int32_t number = std::min<int32_t>(start, static_cast<int32_t>(profile_.size()));
    // The lower end follows from the requested start, not from the capped one: start 100 and count
    // 10 end at 91, so a profile of 95 reads yields 95 down to 91. With an empty profile the loop
    // never runs and only the four-byte reply goes out.
    const int32_t last = std::max<int32_t>(1, static_cast<int32_t>(start) - count + 1);
    while (number >= last) {
        const int32_t frameStart = number;
        // Reads are numbered from 1, so read n is element n - 1.
        const auto value = [this](int32_t n) { return profile_[static_cast<std::size_t>(n - 1)]; };
        uint32_t running = value(frameStart).value_or(0);
        std::vector<uint32_t> records;
        // The first read takes one of the frame's places, hence the + 1. On leaving, number is the
        // first read not yet sent, where the next frame begins.
        for (--number; number >= last && records.size() + 1 < ReadsPerFrame; --number) {
            const auto read = value(number);
            if (!read) {
                // A missing read leaves running alone, so the next difference is taken from the
                // last read present. Reads sent as 100, none, 103 become 100, 0xFFFFFF, 3.
                records.push_back(0xFFFFFF);
                continue;
            }
            // Differences wrap to 20 bits: from 100 to 97 gives 0xFFFFD. The mask also means that
            // no difference can equal the 0xFFFFFF marker.
            records.push_back((*read - running) & 0xFFFFF);
            running = *read;
        }
        auto frame = ProfileFrame(static_cast<uint16_t>(frameStart), value(frameStart).value_or(0), records);
        // Ordinals run on across downloads and count dropped frames too; a repeated frame counts
        // once.
        const std::size_t ordinal = framesSent_++;
        const auto fault = profileFaults_.find(ordinal);
        if (fault != profileFaults_.end()) {
            if (fault->second == ProfileFault::Drop) continue;
            if (fault->second == ProfileFault::Repeat) {
                for (std::size_t i = 0; i < RepeatsOfAFrame; ++i) {
                    out.push_back(ReplyStart);
                    out.insert(out.end(), frame.begin(), frame.end());
                }
                // The repeats end the download, so the lower reads are not sent.
                return out;
            }
            // Flips one bit after the checksum was computed, so the frame arrives whole but fails
            // its check.
            frame.back() ^= 0x01;
        }
        out.push_back(ReplyStart);
        out.insert(out.end(), frame.begin(), frame.end());
    }
    return out;
}

std::vector<uint8_t> SimulatedVorEndpoint::ProfileFrame(uint16_t start, uint32_t first,
                                                        std::span<const uint32_t> records) {
    // The length byte counts the two start bytes, the four-byte first read and three per record,
    // but not itself or the checksum. Two records give 12 and a frame of 15 bytes. One byte has
    // room for at most 83 records.
    std::vector<uint8_t> body{static_cast<uint8_t>(6 + 3 * records.size()), static_cast<uint8_t>(start),
                              static_cast<uint8_t>(start >> 8)};
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(first >> (8 * i)));
    for (const uint32_t record : records) {
        for (int i = 0; i < 3; ++i) body.push_back(static_cast<uint8_t>(record >> (8 * i)));
    }
    const uint16_t crc = VorCrc(body);
    std::vector<uint8_t> frame{static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)};
    frame.insert(frame.end(), body.begin(), body.end());
    return frame;
}

// ---------------------------------------------------------------- state

void SimulatedVorEndpoint::SetSerialField(uint32_t serial, uint8_t extra) {
    std::lock_guard<std::mutex> guard(mutex_);
    serial_ = serial;
    extra_ = extra;
}

void SimulatedVorEndpoint::SetMemory(uint16_t address, std::span<const uint8_t> bytes) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (std::size_t i = 0; i < bytes.size(); ++i) memory_[static_cast<uint16_t>(address + i)] = bytes[i];
}

void SimulatedVorEndpoint::SetMemory(uint16_t address, std::initializer_list<uint8_t> bytes) {
    // Takes no lock itself, since the overload it calls does and the mutex would be locked twice.
    SetMemory(address, std::span<const uint8_t>(bytes.begin(), bytes.size()));
}

std::vector<uint8_t> SimulatedVorEndpoint::Memory(uint16_t address, std::size_t count) const {
    std::lock_guard<std::mutex> guard(mutex_);
    return MemoryAt(address, count);
}

std::vector<uint8_t> SimulatedVorEndpoint::MemoryAt(uint16_t address, std::size_t count) const {
    std::vector<uint8_t> bytes(count);
    // Reading past the top wraps round: two bytes from 0xFFFF are those at 0xFFFF and 0x0000. The
    // method takes no lock because Handle calls it while Feed holds the mutex.
    for (std::size_t i = 0; i < count; ++i) bytes[i] = memory_[static_cast<uint16_t>(address + i)];
    return bytes;
}

void SimulatedVorEndpoint::IgnoreWrites(uint16_t address, int count, int after) {
    std::lock_guard<std::mutex> guard(mutex_);
    // Replaces an earlier rule for the address, including what was left of its counts.
    ignored_[address] = Ignored{count, after};
}

void SimulatedVorEndpoint::SetProfile(std::vector<std::optional<uint32_t>> reads) {
    std::lock_guard<std::mutex> guard(mutex_);
    profile_ = std::move(reads);
}

void SimulatedVorEndpoint::FailProfileFrame(std::size_t ordinal, ProfileFault fault) {
    std::lock_guard<std::mutex> guard(mutex_);
    profileFaults_[ordinal] = fault;
}

void SimulatedVorEndpoint::SetChallenge(std::vector<uint8_t> challenge) {
    std::lock_guard<std::mutex> guard(mutex_);
    challenge_ = std::move(challenge);
}

void SimulatedVorEndpoint::SetDownloadSilent(bool silent) {
    std::lock_guard<std::mutex> guard(mutex_);
    downloadSilent_ = silent;
}

std::string SimulatedVorEndpoint::TestMasterKeyText() {
    // Byte i of the key shifted left by 1, 3, 5, 7, 1, ... bits, filler in the bits left over.
    static const uint8_t key[24] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x23, 0x45, 0x67, 0x89,
                                    0xAB, 0xCD, 0xEF, 0x01, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23};
    std::string text;
    int shift = -1;
    for (const uint8_t b : key) {
        // Starting from -1, the shift runs 1, 3, 5, 7 and then begins again at 1.
        shift = shift == 7 ? 1 : shift + 2;
        // Clears the eight filler bits that the key byte will occupy, so the OR below leaves the
        // byte intact. Each byte becomes four hex digits, 96 characters in all.
        const unsigned filler = 0xA5A5u & ~(0xFFu << shift);
        text += fmt::format("{:04X}", (static_cast<unsigned>(b) << shift | filler) & 0xFFFF);
    }
    return text;
}

void SimulatedVorEndpoint::SetAnswersBurst(bool answers) {
    std::lock_guard<std::mutex> guard(mutex_);
    answersBurst_ = answers;
}

// ---------------------------------------------------------------- what it saw

std::vector<SimulatedVorEndpoint::Request> SimulatedVorEndpoint::Requests() const { return requests_.All(); }

std::vector<SimulatedVorEndpoint::Request> SimulatedVorEndpoint::RequestsOf(uint8_t type) const {
    return requests_.Of(type);
}

void SimulatedVorEndpoint::ClearRequests() { requests_.Clear(); }

int SimulatedVorEndpoint::WakeupCount() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return wakeups_;
}

int SimulatedVorEndpoint::SignOnCount() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return signedOn_;
}

std::size_t SimulatedVorEndpoint::ProfileFramesSent() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return framesSent_;
}

std::vector<std::vector<uint8_t>> SimulatedVorEndpoint::SignOnPayloads() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return signOns_;
}

// ---------------------------------------------------------------- radio control

std::vector<std::string> SimulatedVorEndpoint::RadioOrders() const {
    constexpr uint16_t RadioControl = 0x0219;
    constexpr uint16_t HighPower = 0x02D3;
    std::vector<std::string> orders;
    // Built from the log, so it lists orders in the sequence received, including writes that
    // IgnoreWrites kept out of memory.
    for (const auto& request : Requests()) {
        if (request.Type == 0x0B) orders.emplace_back("Pause");
        // Four head bytes and at least one data byte are needed, as the value tested below is
        // payload byte 4.
        if (request.Type != 0x09 || request.Payload.size() < 5) continue;
        const auto address = static_cast<uint16_t>(request.Payload[0] | request.Payload[1] << 8);
        if (address == RadioControl && request.Payload[4] == 0x0F) orders.emplace_back("Stop");
        if (address == RadioControl && request.Payload[4] == 0x00) orders.emplace_back("Start");
        if (address == HighPower) orders.emplace_back("HighPower");
    }
    return orders;
}

}  // namespace Varnok::Testing
