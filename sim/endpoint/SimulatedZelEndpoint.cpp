/*
 * Plays the far end of a framed request and reply protocol out of tables held in memory. Feed
 * gathers the bytes in pending_, cuts out frames, checks their sums and passes each to Handle,
 * whose body Answer frames or spoils with a queued fault. Handle tries the installed handlers
 * first, then unit reads, sets, actions and the special types, and the plain registers last. Sets
 * from the wire and the Set methods write the same registers_ map that reads are answered from.
 * Feed holds mutex_ for its whole run and the setters take it too, so a state change falls between
 * feeds.
 */
#include "sim/endpoint/SimulatedZelEndpoint.hpp"
#include "sim/transport/ShortFrame.hpp"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <stdexcept>

namespace Varnok::Testing {

namespace {

// Fills the unit place in a registers_ key. Being negative, it cannot meet unit 0 or 1, nor a 0xF2
// block index.
constexpr int NoUnit = -1;

// Low byte first: 517 (0x0205) becomes 05 02 00 00.
std::vector<uint8_t> U32(uint32_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

// Needs four bytes, which the caller checks. Each byte is widened to unsigned before its shift, so
// a top byte of 0x80 or more does not reach the sign bit of an int.
uint32_t ReadU32(std::span<const uint8_t> bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Needs two bytes, low one first: 2C 01 gives 0x012C, or 300.
uint16_t ReadU16(std::span<const uint8_t> bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

// Set type -> the get type whose value it replaces, and whether a unit byte
// leads the body.
struct SetTarget {
    uint8_t Get;
    // When true, the first body byte picks the register and is not stored with the value.
    bool Unit;
};

// Each get type here is the set type less one, but the table is spelled out because that does not
// hold the other way round: 0x02 and 0x12 are no sets. 0x1C is left to the switch in Handle, since
// it does more than store a value.
const std::map<uint8_t, SetTarget>& SetTargets() {
    static const std::map<uint8_t, SetTarget> targets{
        {0x04, {0x03, false}}, {0x06, {0x05, true}},  {0x08, {0x07, false}}, {0x0A, {0x09, false}},
        {0x0C, {0x0B, false}}, {0x0E, {0x0D, false}}, {0x10, {0x0F, true}},  {0x14, {0x13, true}},
        {0x16, {0x15, false}}, {0x18, {0x17, false}}, {0x1A, {0x19, false}}, {0x1E, {0x1D, false}},
        {0x22, {0x21, false}}, {0x24, {0x23, false}}, {0x28, {0x27, false}}, {0x2B, {0x2A, false}},
        {0x2F, {0x2E, false}}, {0x3C, {0x3B, false}}, {0x52, {0x51, false}}, {0x5A, {0x59, false}},
        {0x89, {0x88, false}}, {0x8B, {0x8A, false}}, {0x8D, {0x8C, false}},
    };
    return targets;
}

// 0x60 has no register of its own; Handle answers it from 0x0F.
bool IsUnitGet(uint8_t type) {
    return type == 0x05 || type == 0x0F || type == 0x11 || type == 0x13 || type == 0x55 || type == 0x60;
}

// These are answered with an outcome byte alone and change no register.
bool IsAction(uint8_t type) {
    switch (type) {
        case 0x54:
        case 0x62:
        case 0x64:
        case 0x66:
        case 0x80:
        case 0x82:
        case 0x84:
        case 0x86:
        case 0x90:
        case 0x93:
        case 0xF0: return true;
        default: return false;
    }
}

}  // namespace

// The RAM spans 0x10000 bytes, so a 16-bit address cannot index past it. The bodies below go out
// as stored, so their lengths are part of the reply format; a plain type with no entry gets no
// answer until a test or a set adds one.
SimulatedZelEndpoint::SimulatedZelEndpoint() : ram_(0x10000, 0x00) {
    const std::vector<std::pair<uint8_t, std::vector<uint8_t>>> plain{
        {0x01, {1, 0, 0}},
        {0x03, U32(0)},
        {0x07, {0, 0}},
        {0x09, {60}},
        {0x0B, {0, 0}},
        {0x0D, {5, 0, 0, 0}},
        {0x15, {0}},
        {0x17, {0}},
        {0x19, std::vector<uint8_t>(12, 0xAA)},
        {0x1B, {2}},
        {0x1D, std::vector<uint8_t>(24, 0)},
        {0x21, std::vector<uint8_t>(41, 0)},
        {0x23, std::vector<uint8_t>(41, 0)},
        {0x27, std::vector<uint8_t>(8, 0)},
        {0x2A, {}},
        {0x2E, {0}},
        {0x3B, {0}},
        {0x51, U32(0)},
        {0x53, {21}},
        {0x57, U32(0)},
        {0x59, {0}},
        {0x5B, U32(0)},
        {0x70, {1, 0, 0}},
        {0x87, {0, 0}},
        {0x88, {0}},
        {0x8A, {0, 0}},
        {0x8C, {0}},
    };
    for (const auto& [type, body] : plain) registers_[{type, NoUnit}] = body;
    // Units 0 and 1 are the two that Handle accepts from a request.
    for (int unit = 0; unit < 2; ++unit) {
        registers_[{0x05, unit}] = U32(0);
        registers_[{0x0F, unit}] = U32(0);
        registers_[{0x11, unit}] = U32(0);
        registers_[{0x13, unit}] = std::vector<uint8_t>(10, 0);
        registers_[{0x55, unit}] = std::vector<uint8_t>(14, 0);
    }
}

// ---------------------------------------------------------------- stream

std::vector<uint8_t> SimulatedZelEndpoint::Feed(std::span<const uint8_t> bytes) {
    std::lock_guard<std::mutex> guard(mutex_);
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    std::vector<uint8_t> out;
    std::size_t at = 0;
    // Bytes before `at` are used up. A break on an incomplete frame leaves `at` on its start byte,
    // so the next Feed begins again there with the rest appended.
    while (at < pending_.size()) {
        const uint8_t b = pending_[at];
        // Counts zeros between frames only, as a frame is stepped over whole. The run is a member,
        // so zeros from one Feed still count for a wakeup byte in the next.
        if (b == 0x00) {
            ++zeroRun_;
            ++at;
            continue;
        }
        // Tested before the start byte, and only a zero directly ahead makes it a wakeup. It wakes
        // the endpoint and is counted even when no answer is set.
        if (b == WakeupByte && zeroRun_ > 0) {
            zeroRun_ = 0;
            ++at;
            ++wakeups_;
            asleep_ = false;
            if (wakeupAnswer_) {
                // One body byte, as the endpoints send it: the auto-sensing
                // detection reads a length of 3 as the short reply.
                const uint8_t body[] = {0x00};
                const auto frame = Frame(*wakeupAnswer_, body);
                out.insert(out.end(), frame.begin(), frame.end());
            }
            continue;
        }
        zeroRun_ = 0;
        if (b != RequestStart) {
            ++at;  // line noise
            continue;
        }
        if (at + 1 >= pending_.size()) break;
        // The length covers type, body and checksum, so 2 is the least possible, and a frame takes
        // 2 + length bytes: a length of 3 means one body byte and five bytes in all.
        const std::size_t length = pending_[at + 1];
        if (length < 2) {
            // Skips the start byte alone, since the byte after it may begin a real frame.
            ++at;
            continue;
        }
        if (at + 2 + length > pending_.size()) break;  // the rest is on its way
        const std::span<const uint8_t> frame(pending_.data() + at, 2 + length);
        // Moves on before the checks, so a frame that fails them is dropped whole and its body is
        // not searched for a start byte.
        at += 2 + length;
        if (FrameSum(frame.first(frame.size() - 1)) != frame.back()) continue;
        // A sleeping endpoint neither answers nor logs a request. A wakeup earlier in the same
        // bytes has already cleared the flag.
        if (asleep_) continue;
        const uint8_t type = frame[2];
        const std::vector<uint8_t> body(frame.begin() + 3, frame.end() - 1);
        // Logged before it is handled, so requests that get no answer show up as well.
        requests_.Add(Request{type, body});
        auto answer = Handle(type, body);
        // Silence from Handle does not use up a queued fault, because Answer is not reached.
        if (!answer) continue;
        const auto reply = Answer(type, std::move(*answer));
        out.insert(out.end(), reply.begin(), reply.end());
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
    return out;
}

// Spoils one reply per queued fault, oldest first, once faultSkip_ replies have gone out intact.
// Handle has already run, so a write whose reply is lost or damaged has still taken effect. Wakeup
// answers do not come through here.
std::vector<uint8_t> SimulatedZelEndpoint::Answer(uint8_t type, std::vector<uint8_t> body) {
    if (faults_.empty()) return Frame(type, body);
    if (faultSkip_ > 0) {
        --faultSkip_;
        return Frame(type, body);
    }
    const Fault fault = faults_.front();
    faults_.pop_front();
    switch (fault) {
        case Fault::Break: return Frame(BreakType, {});
        case Fault::Silent: return {};
        case Fault::WrongType: return Frame(0x00, body);
        // Halving rounds down: four bytes become two, and one becomes none.
        case Fault::ShortBody: body.resize(body.size() / 2); return Frame(type, body);
        case Fault::BadChecksum: {
            auto frame = Frame(type, body);
            // One more, wrapping from 0xFF to 0x00, can never equal the right checksum.
            frame.back() = static_cast<uint8_t>(frame.back() + 1);
            return frame;
        }
    }
    return {};
}

// Gives the result byte for a set or action, 0 being success. Each call uses up one of the After
// successes, so call it once per request. The value then stays in force: with value 5 and After 2,
// two requests succeed and each later one gets 5, until SetOutcome replaces it.
uint8_t SimulatedZelEndpoint::Outcome(uint8_t setType) {
    const auto found = outcomes_.find(setType);
    if (found == outcomes_.end()) return 0;
    if (found->second.After > 0) {
        --found->second.After;
        return 0;
    }
    return found->second.Value;
}

// Takes no lock, because Handle calls it with mutex_ already held. Both generations and both units
// go, and later reads give blocks of 0xFF.
void SimulatedZelEndpoint::ClearHistory() { blocks_.clear(); }

std::optional<std::vector<uint8_t>> SimulatedZelEndpoint::Handle(uint8_t type, const std::vector<uint8_t>& body) {
    // A handler replaces the built-in behaviour completely, outcomes included. It runs under
    // mutex_, so it must not call a method of this endpoint that locks it.
    if (const auto handler = handlers_.find(type); handler != handlers_.end()) return handler->second(body);
    const std::span<const uint8_t> in(body);
    const auto unitOf = [&]() -> std::optional<int> {
        if (in.empty() || in[0] > 1) return std::nullopt;
        return in[0];
    };

    if (IsUnitGet(type)) {
        // A valve asks without a unit byte: it has a register of its own.
        if (in.empty()) {
            if (const auto found = registers_.find({type, NoUnit}); found != registers_.end()) return found->second;
        }
        const auto unit = unitOf();
        // A read with a missing or unknown unit gets no reply, whereas a set with one is answered
        // 0xFF.
        if (!unit) return std::nullopt;
        // A forced read answers with the register as it stands now.
        const uint8_t source = type == 0x60 ? 0x0F : type;
        return registers_[{source, *unit}];
    }
    if (const auto target = SetTargets().find(type); target != SetTargets().end()) {
        const uint8_t outcome = Outcome(type);
        // A refused set leaves the register as it was.
        if (outcome != 0) return std::vector<uint8_t>{outcome};
        int unit = NoUnit;
        std::span<const uint8_t> value = in;
        if (target->second.Unit) {
            const auto u = unitOf();
            if (!u) return std::vector<uint8_t>{0xFF};
            unit = *u;
            value = in.subspan(1);
        }
        // Stored at whatever length it came: a 0x04 set with two bytes leaves a time that Time()
        // throws on.
        registers_[{target->second.Get, unit}].assign(value.begin(), value.end());
        return std::vector<uint8_t>{0x00};
    }
    if (IsAction(type)) return std::vector<uint8_t>{Outcome(type)};

    switch (type) {
        case 0x1C: {  // operating mode
            const uint8_t outcome = Outcome(type);
            if (outcome != 0 || in.empty()) return std::vector<uint8_t>{outcome != 0 ? outcome : uint8_t{0xFF}};
            registers_[{0x1B, NoUnit}] = {in[0]};
            // Holds each accepted mode request, even one that repeats the current mode.
            modeChanges_.push_back(in[0]);
            // The endpoint drops its stored history when it passes through sleep.
            if (in[0] == 0) ClearHistory();
            return std::vector<uint8_t>{0x00};
        }
        // Generation 1 has a one-byte block index and generation 2 a two-byte one: 0x76 with 01 2C
        // 01 reads block 300 of unit 1. A block not stored reads as all 0xFF.
        case 0x71:
        case 0x76: {
            const int generation = type == 0x71 ? 1 : 2;
            const std::size_t indexSize = generation == 1 ? 1 : 2;
            const auto unit = unitOf();
            if (!unit || in.size() < 1 + indexSize) return std::nullopt;
            const uint16_t index = generation == 1 ? in[1] : ReadU16(in.subspan(1));
            const auto found = blocks_.find({generation, static_cast<uint8_t>(*unit), index});
            return found == blocks_.end() ? std::vector<uint8_t>(HistoryBlockSize, 0xFF) : found->second;
        }
        case 0x72:
        case 0x77: {
            const int generation = type == 0x72 ? 1 : 2;
            const std::size_t indexSize = generation == 1 ? 1 : 2;
            const auto unit = unitOf();
            // The size must match exactly. This check precedes Outcome, so a malformed write does
            // not use up one of its successes.
            if (!unit || in.size() != 1 + indexSize + HistoryBlockSize) return std::vector<uint8_t>{0xFF};
            const uint8_t outcome = Outcome(type);
            if (outcome != 0) return std::vector<uint8_t>{outcome};
            const uint16_t index = generation == 1 ? in[1] : ReadU16(in.subspan(1));
            blocks_[{generation, static_cast<uint8_t>(*unit), index}].assign(in.begin() + 1 + indexSize, in.end());
            return std::vector<uint8_t>{0x00};
        }
        case 0x73: {  // selector, address
            if (in.size() < 3) return std::nullopt;
            const uint16_t address = ReadU16(in.subspan(1));
            if (in[0] == 0) return std::vector<uint8_t>{ram_[address]};
            // The cast wraps the second address, so a read at 0xFFFF takes its next byte from
            // 0x0000.
            return std::vector<uint8_t>{ram_[address], ram_[static_cast<uint16_t>(address + 1)]};
        }
        case 0x74: {  // address, selector, value
            // The selector follows the address here, unlike in 0x73. Only selector 1 writes a
            // second byte and so needs a fifth one in the body.
            if (in.size() < 4 || (in[2] == 1 && in.size() < 5)) return std::vector<uint8_t>{0xFF};
            const uint8_t outcome = Outcome(type);
            if (outcome != 0) return std::vector<uint8_t>{outcome};
            const uint16_t address = ReadU16(in);
            ram_[address] = in[3];
            if (in[2] == 1) ram_[static_cast<uint16_t>(address + 1)] = in[4];
            return std::vector<uint8_t>{0x00};
        }
        case 0x75: {  // u24 address, length
            if (in.size() < 4) return std::nullopt;
            const uint32_t address =
                static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16;
            // The count is one byte, so a read returns at most 255 bytes; addresses with nothing
            // stored read as 0xFF.
            std::vector<uint8_t> data(in[3]);
            for (std::size_t i = 0; i < data.size(); ++i) {
                const auto found = flash_.find(address + static_cast<uint32_t>(i));
                data[i] = found == flash_.end() ? 0xFF : found->second;
            }
            return data;
        }
        case 0xF2: {  // test data block by index
            if (in.size() < 2) return std::nullopt;
            // The block index takes the unit's place in the key, so SetRegister with a unit can
            // fill blocks 0 to 255.
            const auto found = registers_.find({0xF2, ReadU16(in)});
            return found == registers_.end() ? std::vector<uint8_t>(7, 0xFF) : found->second;
        }
        default: break;
    }
    // Any body sent with a plain read is ignored. A type becomes readable as soon as SetRegister
    // stores it.
    if (const auto found = registers_.find({type, NoUnit}); found != registers_.end()) return found->second;
    return std::nullopt;  // an unknown type goes unanswered
}

// ---------------------------------------------------------------- state

void SimulatedZelEndpoint::SetSerialNumber(uint8_t unit, uint32_t serialNumber) {
    SetRegister(0x05, unit, U32(serialNumber));
}

void SimulatedZelEndpoint::SetFirmwareVersion(uint8_t major, uint8_t minor, uint8_t type) {
    SetRegister(0x01, {major, minor, type});
}

void SimulatedZelEndpoint::SetStatus(uint8_t unit, std::vector<uint8_t> status) {
    SetRegister(0x13, unit, std::move(status));
}

// Forced reads (0x60) return this value too.
void SimulatedZelEndpoint::SetReading(uint8_t unit, uint32_t reading) { SetRegister(0x0F, unit, U32(reading)); }

void SimulatedZelEndpoint::SetMobileTimeSyncedReading(uint8_t unit, uint32_t reading) {
    SetRegister(0x11, unit, U32(reading));
}

void SimulatedZelEndpoint::SetIntervalBlock(int generation, uint8_t unit, uint16_t index, std::vector<uint8_t> block) {
    // Requests reach generations 1 and 2 only, so a block under another number could never be
    // read. The block's length is not checked, and it is sent as given.
    if (generation != 1 && generation != 2) throw std::invalid_argument("generation is 1 or 2");
    std::lock_guard<std::mutex> guard(mutex_);
    blocks_[{generation, unit, index}] = std::move(block);
}

std::vector<uint8_t> SimulatedZelEndpoint::IntervalBlock(int generation, uint8_t unit, uint16_t index) const {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto found = blocks_.find({generation, unit, index});
    return found == blocks_.end() ? std::vector<uint8_t>(HistoryBlockSize, 0xFF) : found->second;
}

// Sets the register alone: unlike a 0x1C request, mode 0 here keeps the history and adds nothing
// to modeChanges_.
void SimulatedZelEndpoint::SetOperatingMode(uint8_t mode) { SetRegister(0x1B, {mode}); }

uint8_t SimulatedZelEndpoint::OperatingMode() const { return Register(0x1B).at(0); }

void SimulatedZelEndpoint::SetTime(uint32_t deviceTime) { SetRegister(0x03, U32(deviceTime)); }

uint32_t SimulatedZelEndpoint::Time() const {
    const auto bytes = Register(0x03);
    // A set from the wire may have stored fewer bytes than ReadU32 needs.
    if (bytes.size() < 4) throw std::logic_error("the device time is not four bytes");
    return ReadU32(bytes);
}

void SimulatedZelEndpoint::SetGps(std::vector<uint8_t> coordinates) { SetRegister(0x19, std::move(coordinates)); }

void SimulatedZelEndpoint::SetRegister(uint8_t getType, std::vector<uint8_t> body) {
    std::lock_guard<std::mutex> guard(mutex_);
    registers_[{getType, NoUnit}] = std::move(body);
}

void SimulatedZelEndpoint::SetRegister(uint8_t getType, uint8_t unit, std::vector<uint8_t> body) {
    std::lock_guard<std::mutex> guard(mutex_);
    registers_[{getType, unit}] = std::move(body);
}

// An empty result means either no register or one with an empty body, such as 0x2A at the start.
std::vector<uint8_t> SimulatedZelEndpoint::Register(uint8_t getType) const {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto found = registers_.find({getType, NoUnit});
    return found == registers_.end() ? std::vector<uint8_t>{} : found->second;
}

std::vector<uint8_t> SimulatedZelEndpoint::Register(uint8_t getType, uint8_t unit) const {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto found = registers_.find({getType, unit});
    return found == registers_.end() ? std::vector<uint8_t>{} : found->second;
}

void SimulatedZelEndpoint::SetRam(uint16_t address, uint8_t value) {
    std::lock_guard<std::mutex> guard(mutex_);
    ram_[address] = value;
}

uint8_t SimulatedZelEndpoint::Ram(uint16_t address) const {
    std::lock_guard<std::mutex> guard(mutex_);
    return ram_[address];
}

void SimulatedZelEndpoint::SetFlash(uint32_t address, std::span<const uint8_t> bytes) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (std::size_t i = 0; i < bytes.size(); ++i) flash_[address + static_cast<uint32_t>(i)] = bytes[i];
}

// Replaces an earlier entry for the type along with its countdown; an outcome of 0 makes it
// succeed again.
void SimulatedZelEndpoint::SetOutcome(uint8_t setType, uint8_t outcome, int after) {
    std::lock_guard<std::mutex> guard(mutex_);
    outcomes_[setType] = PendingOutcome{outcome, after};
}

void SimulatedZelEndpoint::SetAsleep(bool asleep) {
    std::lock_guard<std::mutex> guard(mutex_);
    asleep_ = asleep;
}

void SimulatedZelEndpoint::SetWakeupAnswer(std::optional<uint8_t> replyType) {
    std::lock_guard<std::mutex> guard(mutex_);
    wakeupAnswer_ = replyType;
}

// `after` counts only when the queue is empty; otherwise the new faults follow the queued ones
// directly. FailNext(Silent, 1, 1) and then FailNext(Break, 1, 5) give one intact reply, one
// silence and one break, and the 5 is not used.
void SimulatedZelEndpoint::FailNext(Fault fault, int count, int after) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (faults_.empty()) faultSkip_ = after;
    for (int i = 0; i < count; ++i) faults_.push_back(fault);
}

void SimulatedZelEndpoint::SetHandler(uint8_t type, Handler handler) {
    std::lock_guard<std::mutex> guard(mutex_);
    handlers_[type] = std::move(handler);
}

// ---------------------------------------------------------------- observation

std::vector<SimulatedZelEndpoint::Request> SimulatedZelEndpoint::Requests() const { return requests_.All(); }

std::vector<SimulatedZelEndpoint::Request> SimulatedZelEndpoint::RequestsOf(uint8_t type) const {
    return requests_.Of(type);
}

void SimulatedZelEndpoint::ClearRequests() { requests_.Clear(); }

int SimulatedZelEndpoint::WakeupCount() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return wakeups_;
}

std::vector<uint8_t> SimulatedZelEndpoint::ModeChanges() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return modeChanges_;
}

std::vector<uint8_t> SimulatedZelEndpoint::Frame(uint8_t type, std::span<const uint8_t> body) {
    return ShortFrame(ReplyStart, type, body);
}

std::vector<uint8_t> SimulatedZelEndpoint::RequestFrame(uint8_t type, std::span<const uint8_t> body) {
    return ShortFrame(RequestStart, type, body);
}

// Holds no lock itself, since each setter takes mutex_ and a second lock on the same thread would
// be an error. Call it before traffic starts, as a request between two setters would see a
// half-made valve.
void SimulatedZelEndpoint::PlayValve(uint32_t serialNumber) {
    const auto u16 = [](uint16_t v) {
        return std::vector<uint8_t>{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    };
    SetFirmwareVersion(1, 4, 4);
    SetSerialNumber(0, serialNumber);
    // The serial number is stored twice: under unit 0 above, and here for a read that sends no
    // unit byte.
    SetRegister(0x05, {static_cast<uint8_t>(serialNumber), static_cast<uint8_t>(serialNumber >> 8),
                       static_cast<uint8_t>(serialNumber >> 16), static_cast<uint8_t>(serialNumber >> 24)});
    SetRegister(0xA0, {100});     // position: open
    SetRegister(0x32, u16(400));  // battery
    // Answers reads without a unit byte; the ten-byte status registers of units 0 and 1 stay in
    // place.
    SetRegister(0x13, u16(0));    // status
    SetRegister(0x1B, {0});       // mode: test
    SetRegister(0x02, u16(517));  // firmware build
}

}  // namespace Varnok::Testing
