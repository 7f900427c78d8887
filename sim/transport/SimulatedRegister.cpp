/*
 * Plays the register's side of the line: Respond takes one whole write, either a wake-up or a
 * request frame, and turns it into a reply built from the stored blocks. Read and write replies
 * pass through Answer, which spends one queued fault on each, while wake-up replies go straight to
 * Frame. One mutex guards the blocks, settings, faults and request log, so a test can change or
 * inspect them while another thread delivers writes.
 */
#include "sim/transport/SimulatedRegister.hpp"
#include "sim/transport/ShortFrame.hpp"

#include <algorithm>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <utility>

#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"

namespace Varnok::Testing {

namespace Model = Communication::LCDRegister::Model;

namespace {

constexpr uint8_t RequestStart = 0x82;
constexpr uint8_t ReplyStart = 0x28;
constexpr uint8_t WakeupEnd = 0x72;
constexpr uint8_t ChecksumFailure = 0x62;

template <class Record>
std::vector<uint8_t> Encode(const Record& record) {
    auto memory = std::make_shared<IO::MemoryStream>();
    IO::LittleEndianStream stream(memory);
    record.WriteTo(stream);
    return memory->ToArray();
}

// One zero before 0x72 is enough here; a lone 0x72 is no burst.
bool IsWakeupBurst(std::span<const uint8_t> written) {
    return written.size() >= 2 && written.back() == WakeupEnd &&
           std::all_of(written.begin(), written.end() - 1, [](uint8_t b) { return b == 0x00; });
}

}  // namespace

SimulatedRegister::SimulatedRegister() {
    // Indexed by block number, so the order matters; entry 0 stays empty, as no block has that
    // number.
    const std::array<std::size_t, 9> sizes{0,
                                           Model::MeterReading::Size,
                                           Model::ManufacturingInformation::Size,
                                           Model::MeterConfiguration::Size,
                                           1,
                                           Model::AlarmConfiguration::Size,
                                           Model::OutputDefinition::Size,
                                           Model::MagneticTamperSet::Size,
                                           Model::SensorLevels::Size};
    for (std::size_t i = 1; i < blocks_.size(); ++i) blocks_[i].assign(sizes[i], 0x00);
}

void SimulatedRegister::AttachTo(FakeChannel& channel) {
    channel.SetResponder([this](std::span<const uint8_t> written) { return Respond(written); });
}

std::vector<uint8_t> SimulatedRegister::Frame(uint8_t type, std::span<const uint8_t> body) {
    return ShortFrame(ReplyStart, type, body);
}

std::vector<uint8_t> SimulatedRegister::Respond(std::span<const uint8_t> written) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (IsWakeupBurst(written)) {
        // Counted before the answer is decided, so a register set to stay silent still shows the
        // attempt.
        ++wakeups_;
        if (!wakeupAnswer_) return {};
        const uint8_t body[] = {*wakeupAnswer_};
        return Frame(wakeupReplyType_, body);
    }
    // Anything that is not one whole request frame goes unanswered, as the
    // register would ignore line noise.
    if (written.size() < 4 || written[0] != RequestStart || static_cast<std::size_t>(written[1]) != written.size() - 2)
        return {};
    const uint8_t type = written[2];
    std::vector<uint8_t> body(written.begin() + 3, written.end() - 1);
    const bool checksumOk = FrameSum(written.first(written.size() - 1)) == written.back();
    // Logged even when the checksum is wrong, and before Answer runs, since the WrongType fault
    // takes its type from the last entry.
    requests_.push_back(Request{type, body});

    // Reads: type 0x15 gives block 0x15 - 0x10 = 5, and the reply carries type 5. A bad checksum
    // gets silence and leaves the fault queue alone.
    if (type >= 0x11 && type <= 0x18) {
        if (!checksumOk) return {};
        const uint8_t block = type - 0x10;
        return Answer(block, blocks_[block]);
    }
    // Writes stop at 0x07, so the sensor levels in block 8 can be read but not written over the
    // line.
    if (type >= 0x01 && type <= 0x07) {
        if (!checksumOk) return Answer(0x00, {ChecksumFailure});
        // The body replaces the block whole, whatever its size, and before a fault is applied:
        // with Silent queued the write still takes effect.
        if (programOutcome_ == 6) blocks_[type] = body;
        return Answer(0x00, {programOutcome_});
    }
    return {};
}

// Needs mutex_ held, as it is by Respond; the mutex is not recursive, so this must not lock it
// again.
std::vector<uint8_t> SimulatedRegister::Answer(uint8_t type, std::vector<uint8_t> body) {
    if (faults_.empty()) return Frame(type, body);
    const Fault fault = faults_.front();
    faults_.pop_front();
    switch (fault) {
        case Fault::Break: return Frame(0xFF, {});
        case Fault::Silent: return {};
        case Fault::WrongType: return Frame(static_cast<uint8_t>(requests_.back().Type), body);
        // Cut before framing, so the frame is built around the shorter body; halves round down, so
        // a one-byte outcome becomes an empty body.
        case Fault::ShortBody: body.resize(body.size() / 2); return Frame(type, body);
        case Fault::BadChecksum: {
            auto frame = Frame(type, body);
            frame.back() = static_cast<uint8_t>(frame.back() + 1);
            return frame;
        }
    }
    return {};
}

void SimulatedRegister::SetBlock(uint8_t block, std::vector<uint8_t> body) {
    if (block < 1 || block > 8) throw std::out_of_range("no such register block");
    std::lock_guard<std::mutex> guard(mutex_);
    blocks_[block] = std::move(body);
}

std::vector<uint8_t> SimulatedRegister::Block(uint8_t block) const {
    if (block < 1 || block > 8) throw std::out_of_range("no such register block");
    std::lock_guard<std::mutex> guard(mutex_);
    return blocks_[block];
}

void SimulatedRegister::Store(const Model::MeterReading& record) { SetBlock(MeterReadingBlock, Encode(record)); }
void SimulatedRegister::Store(const Model::ManufacturingInformation& record) {
    SetBlock(ManufacturingInformationBlock, Encode(record));
}
void SimulatedRegister::Store(const Model::MeterConfiguration& record) {
    SetBlock(MeterConfigurationBlock, Encode(record));
}
void SimulatedRegister::Store(const Model::AlarmConfiguration& record) {
    SetBlock(AlarmConfigurationBlock, Encode(record));
}
void SimulatedRegister::Store(const Model::OutputDefinition& record) {
    SetBlock(OutputDefinitionBlock, Encode(record));
}
void SimulatedRegister::Store(const Model::MagneticTamperSet& record) {
    SetBlock(MagneticTamperSetBlock, Encode(record));
}

void SimulatedRegister::StoreSensorLevels(std::array<uint16_t, 6> levels) {
    std::vector<uint8_t> body;
    for (uint16_t level : levels) {
        // Low byte first: 0x1234 is stored as 34 12, and six levels fill 12 bytes.
        body.push_back(static_cast<uint8_t>(level & 0xFF));
        body.push_back(static_cast<uint8_t>(level >> 8));
    }
    SetBlock(SensorLevelsBlock, std::move(body));
}

void SimulatedRegister::SetProgramOutcome(uint8_t outcome) {
    std::lock_guard<std::mutex> guard(mutex_);
    programOutcome_ = outcome;
}

void SimulatedRegister::SetWakeupAnswer(std::optional<uint8_t> firstBodyByte, uint8_t replyType) {
    std::lock_guard<std::mutex> guard(mutex_);
    wakeupAnswer_ = firstBodyByte;
    wakeupReplyType_ = replyType;
}

void SimulatedRegister::FailNext(Fault fault, int count) {
    std::lock_guard<std::mutex> guard(mutex_);
    // New faults queue behind those already waiting: Silent twice, then Break, gives two missing
    // replies and then one of type 0xFF. A count of zero or less adds nothing.
    for (int i = 0; i < count; ++i) faults_.push_back(fault);
}

std::vector<SimulatedRegister::Request> SimulatedRegister::Requests() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return requests_;
}

int SimulatedRegister::WakeupCount() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return wakeups_;
}

}  // namespace Varnok::Testing
