/*
 * Talks to an endpoint over a suspended infrared channel: settings are read and written as single
 * exchanges, while the profile arrives as a stream of frames. GetProfileReads locks the channel,
 * reads the layout, status and age that size and date the download, and runs CaptureCore once or,
 * for a memory in two parts, twice. CaptureCore starts a download, collects frames through
 * ReadFrame and then requests the gaps again. Between the two parts the endpoint's status byte is
 * changed and must be put back, which RestoreStatus checks by reading it again.
 */
#include "endpoint/vor/TeskarVorIRCommunications.hpp"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/services/DateTimeProvider.hpp"
#include "core/services/EmptyProgressReporter.hpp"
#include "endpoint/vor/TeskarVorIRRequest.hpp"
#include "endpoint/vor/TeskarVorIRResponseReader.hpp"
#include "endpoint/vor/TeskarVorWakeUpSender.hpp"
#include "endpoint/vor/VorCommands.hpp"
#include "endpoint/vor/VorFrames.hpp"
#include "transport/IRReplyReading.hpp"

namespace Varnok::Communication::Teskar::Vor {

namespace {

// GetProfileReads clears this bit of the status byte for the first part of a two-part download;
// RestoreStatus compares this bit alone.
constexpr uint8_t WrapBit = 0x40;
constexpr uint8_t GasTypeCode = 2;
constexpr uint8_t HighPowerOn = 0x23;
constexpr uint8_t RadioOn = 0x00;
// GetOperatingMode reads this value back as SleepMode for every endpoint type, and RadioOn as
// MobileMode.
constexpr uint8_t RadioOff = 0x0F;
// Reads per page of the profile memory's parts.
constexpr int32_t PageReads = 21;
constexpr int32_t PartPages = 511;

// Low byte first: 10 27 00 gives 0x002710, which is 10000. The caller must make sure that at + 2
// lies within the span.
uint32_t U24(std::span<const uint8_t> bytes, std::size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16;
}

// Both numbers go low byte first: start 300 and count 21 become 2C 01 15 00. A count of 0 is used
// to obtain the profile header without asking for reads.
std::vector<uint8_t> ProfileRequest(uint16_t start, uint16_t count) {
    return {static_cast<uint8_t>(start), static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(count),
            static_cast<uint8_t>(count >> 8)};
}

// The channel had nothing, or nothing that made sense. Any other error (a
// port gone) is not the endpoint's.
bool IsReplyFailure(const Exception& e) {
    // The pointer form of the cast yields null on a mismatch instead of throwing, and it also
    // accepts types derived from the two.
    return dynamic_cast<const TimeoutException*>(&e) != nullptr || dynamic_cast<const ReplyException*>(&e) != nullptr;
}

// Clamps where a plain cast would wrap: 70000 becomes 65535 rather than 4464, and a negative value
// becomes 0.
uint16_t ToReadNumber(int32_t value) { return static_cast<uint16_t>(std::clamp(value, 0, 0xFFFF)); }

// A frame starting above the next read holds reads already had: it counts once.
bool IsRepeat(int32_t starting, int32_t next) { return starting > next; }

// Stands for `count` reads from read number `start` that are to be fetched again.
VorProfileFrame Placeholder(int32_t start, int32_t count) {
    // IsValid is not set here: the repair rounds in CaptureCore look for frames without it and
    // fill them in.
    VorProfileFrame frame;
    frame.StartReadingnumber = ToReadNumber(start);
    frame.EstimatedLength = count;
    return frame;
}

}  // namespace

// The clock is kept by address, so it must outlive this object. It measures the waits of the
// exchanges, whereas the time provider supplies the UTC time from which profile reads are dated.
TeskarVorIRCommunications::TeskarVorIRCommunications(std::shared_ptr<ISuspendedCommunications> comLayer,
                                                     std::shared_ptr<Services::ISettingsProvider> settings,
                                                     Services::IClock& clock,
                                                     std::shared_ptr<const Services::ITimeProvider> time)
    : channel_(std::move(comLayer), "TeskarVorIRCommunications"), clock_(&clock), time_(std::move(time)) {
    if (!time_) time_ = std::make_shared<Services::DateTimeProvider>();
    channel_.Get().SetWakeupSender(std::make_shared<TeskarVorWakeUpSender>(std::move(settings), *clock_));
    channel_.Get().SetWakeupDelay(WakeupDelayMilliseconds);
}

ISuspendedCommunications& TeskarVorIRCommunications::Channel() const { return channel_.Get(); }

void TeskarVorIRCommunications::Dispose() { channel_.Release(); }

// ---------------------------------------------------------------- identity and reading

std::vector<uint8_t> TeskarVorIRCommunications::Identity() {
    // One exchange brings both identity and reading: bytes 2 to 4 hold the serial number, bytes 6
    // to 8 the reading, and byte 9 extends one or the other depending on the endpoint type. The
    // reply length must therefore cover index 9.
    return VorExchange::Send(Channel(), *clock_, MessageTypes::Identity, {}, IdentityReplyLength);
}

uint32_t TeskarVorIRCommunications::GetSerialNumber(EndpointType endpointType) {
    const auto data = Identity();
    uint32_t serial = U24(data, 2);
    // For YKT byte 9 belongs to the reading, so the serial number stays at 24 bits; adding the
    // byte here would mix the two values.
    if (endpointType != EndpointType::YKT) serial |= static_cast<uint32_t>(data[9]) << 24;
    // Short numbers are moved into the 70 million range: 1234567 becomes 71234567, while 12000000
    // stays as it is.
    if (serial < 10'000'000) serial += 70'000'000;
    return serial;
}

uint32_t TeskarVorIRCommunications::GetReading(EndpointType endpointType) {
    const auto data = Identity();
    uint32_t reading = U24(data, 6);
    // The counterpart of the serial number's rule: only YKT has a fourth reading byte, so other
    // types end at 16777215.
    if (endpointType == EndpointType::YKT) reading |= static_cast<uint32_t>(data[9]) << 24;
    return reading;
}

// Writes exactly the bytes GetReading uses, low byte first: 123456 is 0x01E240 and goes out as 40
// E2 01. For types other than YKT only the low 24 bits are sent, and the fourth byte is left out
// of the write.
void TeskarVorIRCommunications::SetReading(uint32_t reading, EndpointType endpointType) {
    std::vector<uint8_t> bytes{static_cast<uint8_t>(reading), static_cast<uint8_t>(reading >> 8),
                               static_cast<uint8_t>(reading >> 16)};
    if (endpointType == EndpointType::YKT) bytes.push_back(static_cast<uint8_t>(reading >> 24));
    VorMemory::Write(Channel(), *clock_, ReadingAddress, bytes);
}

uint8_t TeskarVorIRCommunications::GetReadingRatioDenominator() {
    return ReadingRatioDenominatorValue::Get(Channel(), *clock_);
}

uint8_t TeskarVorIRCommunications::GetReadingRatioNumerator() {
    return ReadingRatioNumeratorValue::Get(Channel(), *clock_);
}

uint32_t TeskarVorIRCommunications::GetReadingRollover() { return ReadingRolloverValue::Get(Channel(), *clock_); }

void TeskarVorIRCommunications::SetReadingRatioDenominator(uint8_t denominator) {
    ReadingRatioDenominatorValue::Set(Channel(), *clock_, denominator);
}

void TeskarVorIRCommunications::SetReadingRatioNumerator(uint8_t numerator) {
    ReadingRatioNumeratorValue::Set(Channel(), *clock_, numerator);
}

void TeskarVorIRCommunications::SetReadingRollover(uint32_t rollover) {
    ReadingRolloverValue::Set(Channel(), *clock_, rollover);
}

// ---------------------------------------------------------------- status

std::shared_ptr<VorStatus> TeskarVorIRCommunications::GetStatus() {
    // Gathers the bytes that Status::Parse expects from separate exchanges. The status byte comes
    // first because its low three bits decide whether more are needed.
    auto& channel = Channel();
    const uint8_t status = StatusByteValue::Get(channel, *clock_);
    std::vector<uint8_t> raw{status};
    if ((status & 0x07) == GasTypeCode) {
        raw.push_back(ReadingRatioNumeratorValue::Get(channel, *clock_));
        raw.push_back(ReadingRatioDenominatorValue::Get(channel, *clock_));
        const uint32_t rollover = ReadingRolloverValue::Get(channel, *clock_);
        // The roll-over is appended low byte first, which makes seven bytes for the gas type:
        // status, numerator, denominator and these four.
        for (int i = 0; i < 4; ++i) raw.push_back(static_cast<uint8_t>(rollover >> (8 * i)));
    }
    // Parse may return another kind of status; the cast then gives null, which is reported as an
    // exception so that callers never receive a null pointer.
    auto decoded = std::dynamic_pointer_cast<VorStatus>(Status::Parse(raw));
    if (!decoded) throw InvalidCastException();
    return decoded;
}

// Replaces the whole byte, the profile memory's WrapBit included, so bits that are to stay must be
// part of the argument.
void TeskarVorIRCommunications::SetStatus(uint8_t status) { StatusByteValue::Set(Channel(), *clock_, status); }

// ---------------------------------------------------------------- radio and mode

OperatingMode TeskarVorIRCommunications::GetOperatingMode(EndpointType endpointType, uint32_t serialNumber) {
    const uint8_t b = RadioControlValue::Get(Channel(), *clock_);
    const uint8_t n = b & 0x0F;
    // For these endpoints bits 7 and 3 decide. 0x88 is wake on consumption and 0x08 is sleep,
    // whereas the general rule below takes 0x08 for wake on consumption. 0x80 has a low half of 0
    // and is mobile mode.
    if (endpointType == EndpointType::GasIntegral && serialNumber >= 80'000'000) {
        if ((b & 0x88) == 0x88) return OperatingMode::WakeOnComsumption;
        if (n == 0) return OperatingMode::MobileMode;
        if ((b & 0x88) == 0x08) return OperatingMode::SleepMode;
        return OperatingMode::Unknown;
    }
    // Only the low four bits count here. 8 must be told apart before the odd test, which takes
    // 0x0F from StopRadio as sleep; other even values, such as 2, are unknown.
    if (n == 8) return OperatingMode::WakeOnComsumption;
    if (n == 0) return OperatingMode::MobileMode;
    if ((n & 1) != 0) return OperatingMode::SleepMode;
    return OperatingMode::Unknown;
}

// A message of its own without payload and with an expected reply length of 0, unlike StartRadio
// and StopRadio, which write the control byte that GetOperatingMode reads.
void TeskarVorIRCommunications::PauseRadio() { VorExchange::Send(Channel(), *clock_, MessageTypes::PauseRadio, {}, 0); }

void TeskarVorIRCommunications::StartRadio() { RadioControlValue::Set(Channel(), *clock_, RadioOn); }

void TeskarVorIRCommunications::StopRadio() { RadioControlValue::Set(Channel(), *clock_, RadioOff); }

void TeskarVorIRCommunications::StartHighPower(int32_t) { HighPowerValue::Set(Channel(), *clock_, HighPowerOn); }

// ---------------------------------------------------------------- profile settings

bool TeskarVorIRCommunications::GetProfilingAbility() {
    return (ProfilingAbilityValue::Get(Channel(), *clock_) & 0x80) != 0;
}

uint16_t TeskarVorIRCommunications::GetProfileInterval() {
    const auto header =
        VorExchange::Send(Channel(), *clock_, MessageTypes::Profile, ProfileRequest(1, 0), ProfileHeaderReplyLength);
    // The interval fills the low 12 bits and the top four are masked off: bytes 3C 80 form 0x803C
    // and give 60 minutes.
    return static_cast<uint16_t>((header[1] | header[2] << 8) & 0x0FFF);
}

// The same header request as for the interval, but bytes 3 and 4. GetProfileReads takes this count
// as the total held by the endpoint.
uint16_t TeskarVorIRCommunications::GetProfileReadsCount() {
    const auto header =
        VorExchange::Send(Channel(), *clock_, MessageTypes::Profile, ProfileRequest(1, 0), ProfileHeaderReplyLength);
    return static_cast<uint16_t>(header[3] | header[4] << 8);
}

void TeskarVorIRCommunications::SetProfileInterval(uint16_t interval) {
    // The top four bits carry a code chosen by the interval, the low 12 the minutes: 720 becomes
    // 0xA2D0, 1440 becomes 0x95A0 and 60 becomes 0x803C.
    const uint16_t code = interval == 720 ? 0xA000 : interval == 1440 ? 0x9000 : 0x8000;
    ProfileIntervalValue::Set(Channel(), *clock_, static_cast<uint16_t>((interval & 0x0FFF) | code));
}

// ---------------------------------------------------------------- profile read

uint16_t TeskarVorIRCommunications::GetProfileStartingReadInFrame(std::span<const uint8_t> frame) {
    return VorProfileFrameCodec::StartingRead(frame);
}

bool TeskarVorIRCommunications::GetProfileCRCCheck(std::span<const uint8_t> frame) {
    return VorProfileFrameCodec::CheckCRC(frame);
}

int32_t TeskarVorIRCommunications::GetProfileFrameLength(std::span<const uint8_t> frame) {
    return VorProfileFrameCodec::FrameLength(frame);
}

std::vector<TeskarProfileRead> TeskarVorIRCommunications::ParseVorProfileFrame(std::span<const uint8_t> frame,
                                                                               uint16_t interval,
                                                                               const DateTime& timeBase,
                                                                               int32_t rollOver) {
    return VorProfileFrameCodec::Parse(frame, interval, timeBase, rollOver, 0);
}

std::vector<TeskarProfileRead> TeskarVorIRCommunications::ParseVorProfileFrame(std::span<const uint8_t> frame,
                                                                               uint16_t interval,
                                                                               const DateTime& timeBase,
                                                                               int32_t rollOver, int32_t indexOffset) {
    return VorProfileFrameCodec::Parse(frame, interval, timeBase, rollOver, indexOffset);
}

// Only opens the download. The frames that follow are taken from the channel by ReadFrame, so the
// caller must go on reading before it starts another exchange. A failure to start is thrown to the
// caller.
void TeskarVorIRCommunications::StartVorProfileDownload(uint16_t startingRead, uint16_t readsToGet) {
    auto& channel = Channel();
    TeskarVorIRRequest request(
        channel,
        std::make_unique<TeskarVorVariableIRResponseReader>(channel, TeskarVorIRRequest::ResponseHeader, *clock_),
        *clock_);
    request.SetMessageType(MessageTypes::Profile);
    request.GetRequestStream()->Write(ProfileRequest(startingRead, readsToGet));
    request.GetResponse();
}

// Has three outcomes: a checked frame, a Bad with a CRC mismatch, or nullopt when nothing usable
// came. CaptureCore treats them differently: it keeps the first, marks a gap for the second and
// stops reading on the third.
std::optional<TeskarVorIRCommunications::ProfileFrame> TeskarVorIRCommunications::ReadFrame() {
    try {
        auto received = Requests::detail::ReadReceived<VorProfileFrameCodec>(
            Channel(), TeskarVorIRRequest::ResponseHeader, *clock_, StartByteSearch);
        // A frame that failed its CRC is one to fetch again; nothing else the codec refuses is a frame.
        const auto* bad = std::get_if<Communication::Frames::Bad>(&received);
        if (bad != nullptr && bad->Kind != FrameFault::CrcMismatch) return std::nullopt;
        return received;
    } catch (const TimeoutException&) {
        return std::nullopt;
    } catch (const Exception& e) {
        // Errors that are not the endpoint's must pass through, or a lost port would look like the
        // normal end of a download.
        if (!IsReplyFailure(e)) throw;
        return std::nullopt;
    }
}

std::vector<TeskarProfileRead> TeskarVorIRCommunications::CaptureProfileReads(uint16_t start, uint16_t number,
                                                                              uint16_t interval, int32_t rollover,
                                                                              Services::IProgressReporter& reporter,
                                                                              const DateTime& timeBase) {
    return CaptureProfileReads(start, number, interval, rollover, reporter, true, 0, timeBase);
}

std::vector<TeskarProfileRead> TeskarVorIRCommunications::CaptureProfileReads(uint16_t start, uint16_t number,
                                                                              uint16_t interval, int32_t rollover,
                                                                              Services::IProgressReporter& reporter,
                                                                              bool restartOnTotalFailure,
                                                                              const DateTime& timeBase) {
    return CaptureProfileReads(start, number, interval, rollover, reporter, restartOnTotalFailure, 0, timeBase);
}

std::vector<TeskarProfileRead> TeskarVorIRCommunications::CaptureProfileReads(
    uint16_t start, uint16_t number, uint16_t interval, int32_t rollover, Services::IProgressReporter& reporter,
    bool restartOnTotalFailure, int32_t indexOffset, const DateTime& timeBase) {
    // Drops the Complete flag, so a caller of these overloads can only compare the number of reads
    // returned with the number asked for.
    return CaptureCore(start, number, interval, rollover, reporter, restartOnTotalFailure, indexOffset, timeBase).Reads;
}

// Works in two phases: it first takes the stream as it comes and records each gap as a placeholder
// in its place, then downloads the placeholders again. Keeping gaps in place lets the reads be
// joined in order at the end without sorting.
TeskarVorIRCommunications::Capture TeskarVorIRCommunications::CaptureCore(
    uint16_t start, uint16_t number, uint16_t interval, int32_t rollover, Services::IProgressReporter& reporter,
    bool restartOnTotalFailure, int32_t indexOffset, const DateTime& timeBase) {
    const auto advance = [&reporter](std::size_t reads) {
        reporter.SetProgress(reporter.Progress() + static_cast<int32_t>(reads));
    };
    std::vector<VorProfileFrame> frames;
    StartVorProfileDownload(start, number);

    // Read numbers count down; the download ends before read number `end`.
    const int32_t end = static_cast<int32_t>(start) - number;
    // The read number the next frame should start with. For start 100 and number 100, end is 0; a
    // first frame at 100 with 21 reads moves this to 79, and the loop finishes when it reaches 0.
    int32_t next = start;
    // Position of the placeholder opened by a damaged frame and not yet closed. It is an index
    // because push_back may move the elements and leave a pointer dangling.
    std::optional<std::size_t> missing;
    // Every frame holds at least one read: a download has no more frames than reads asked.
    int32_t framesLeft = number;
    do {
        const auto received = ReadFrame();
        if (!received) break;
        // Counted before any checks, so repeated and damaged frames use up the allowance too and
        // an endless stream of them still ends the loop.
        --framesLeft;
        if (const auto* checked = std::get_if<VorReplyReader::Frame>(&*received)) {
            const auto bytes = checked->Value.Payload;
            VorProfileFrame frame;
            frame.IsValid = true;
            frame.StartReadingnumber = VorProfileFrameCodec::StartingRead(bytes);
            // In a do-while loop, continue goes to the condition at the bottom, so the end, the
            // allowance and cancellation are still tested.
            if (IsRepeat(frame.StartReadingnumber, next)) continue;
            if (missing) {
                // The placeholder had been stretched to the end of the download; the first good
                // frame after it sets its real length. Opened at 79 and followed by a frame at 58,
                // it stands for 21 reads.
                frames[*missing].EstimatedLength = frames[*missing].StartReadingnumber - frame.StartReadingnumber;
                missing.reset();
            } else if (frame.StartReadingnumber < next) {
                // A frame that never came leaves a gap in the read numbers.
                frames.push_back(Placeholder(next, next - frame.StartReadingnumber));
            }
            frame.Reads = VorProfileFrameCodec::Parse(bytes, interval, timeBase, rollover, indexOffset);
            next = frame.StartReadingnumber - frame.Length();
            advance(frame.Reads.size());
            // Must be taken before the move on the next line, after which the frame's reads can no
            // longer be relied on.
            const bool empty = frame.Reads.empty();
            frames.push_back(std::move(frame));
            // A frame without reads would never bring the download to its end.
            if (empty) break;
        } else if (!missing) {
            // The start number of a frame that failed its CRC is not used, so the gap begins at
            // the expected read. Further damaged frames fall into the same placeholder, because
            // next does not move until a good one arrives.
            missing = frames.size();
            frames.push_back(Placeholder(next, next - end));
        }
    } while (next > end && framesLeft > 0 && !reporter.Canceled());
    // The last frames never came.
    if (!missing && next > end && !frames.empty() && !reporter.Canceled())
        frames.push_back(Placeholder(next, next - end));

    // Also true for an empty list, so a download that brought no frame at all counts as a total
    // failure.
    const bool allInvalid = std::none_of(frames.begin(), frames.end(), [](const auto& f) { return f.IsValid; });
    // The second run is called with the flag off, so there is at most one restart. Nothing has
    // been added to the progress at this point, since only valid frames advance it.
    if (restartOnTotalFailure && !reporter.Canceled() && allInvalid)
        return CaptureCore(start, number, interval, rollover, reporter, false, indexOffset, timeBase);

    // Each round visits the placeholders still open. The loop ends early once a round leaves none,
    // which is the first round when the stream had no gaps.
    for (int32_t round = 0; round < RepairRounds && !reporter.Canceled(); ++round) {
        bool repaired = true;
        for (auto& frame : frames) {
            if (frame.IsValid) continue;
            if (reporter.Canceled()) break;
            // A placeholder is fetched again as a whole, so what an earlier round collected has to
            // go first or reads would appear twice.
            frame.Reads.clear();
            // A placeholder that two adjacent frames leave no room for stands for nothing.
            if (frame.EstimatedLength <= 0) {
                // Marked valid so that it does not hold back the Complete flag; it contributes no
                // reads.
                frame.IsValid = true;
                continue;
            }
            try {
                StartVorProfileDownload(frame.StartReadingnumber, ToReadNumber(frame.EstimatedLength));
            } catch (const Exception& e) {
                // An endpoint that does not answer costs only this placeholder its turn: the
                // others are still tried, and the next round comes back to it.
                if (!IsReplyFailure(e)) throw;
                repaired = false;
                continue;
            }
            bool receivedLast = false;
            // Empty until the first repair frame arrives; from then on it serves to recognise
            // repeats, as in the stream.
            std::optional<int32_t> next;
            // As in the stream: a repair download has no more frames than reads asked.
            for (int32_t framesLeft = frame.EstimatedLength;
                 frame.EstimatedLength - frame.Length() > 0 && framesLeft > 0; --framesLeft) {
                const auto received = ReadFrame();
                if (!received) break;
                const auto* checked = std::get_if<VorReplyReader::Frame>(&*received);
                if (checked == nullptr) {
                    // Unlike in the stream, a damaged frame here opens no smaller gap: the whole
                    // placeholder is given up for this round.
                    frame.Reads.clear();
                    receivedLast = false;
                    break;
                }
                const auto bytes = checked->Value.Payload;
                const int32_t starting = VorProfileFrameCodec::StartingRead(bytes);
                // Here continue runs the loop's decrement, so repeats count against the frame
                // allowance as well.
                if (next && IsRepeat(starting, *next)) continue;
                // The first frame of the repair download starts where the placeholder does.
                if (!next) frame.StartReadingnumber = ToReadNumber(starting);
                auto reads = VorProfileFrameCodec::Parse(bytes, interval, timeBase, rollover, indexOffset);
                next = starting - static_cast<int32_t>(reads.size());
                receivedLast = !reads.empty();
                advance(reads.size());
                std::move(reads.begin(), reads.end(), std::back_inserter(frame.Reads));
                if (!receivedLast) break;
            }
            // The count must match exactly. A frame lost in the middle leaves too few reads and
            // one that overshoots too many; both leave the placeholder open for the next round.
            frame.IsValid = receivedLast && frame.Length() == frame.EstimatedLength;
            repaired = repaired && frame.IsValid;
        }
        if (repaired) break;
    }

    // Reads from placeholders that stayed incomplete are handed over too, but Complete is then
    // false. It is also false when no frame came, so an empty result does not pass for a finished
    // download.
    Capture capture;
    capture.Complete = !frames.empty();
    for (auto& frame : frames) {
        capture.Complete = capture.Complete && frame.IsValid;
        std::move(frame.Reads.begin(), frame.Reads.end(), std::back_inserter(capture.Reads));
    }
    return capture;
}

// Tries twice to write and confirm the byte. A missing reply or a wrong WrapBit on the first
// attempt leads to the second; a port error, or any error on the second attempt, goes straight to
// the caller.
void TeskarVorIRCommunications::RestoreStatus(uint8_t status) {
    auto& channel = Channel();
    uint8_t found = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            StatusByteValue::Set(channel, *clock_, status);
            found = StatusByteValue::Get(channel, *clock_);
            if ((found & WrapBit) == (status & WrapBit)) return;
        } catch (const Exception& e) {
            if (attempt == 1 || !IsReplyFailure(e)) throw;
        }
    }
    // Reached only after the second attempt read a byte back, so the message shows the value the
    // endpoint really reported.
    throw Exception(fmt::format(
        "The endpoint's status byte was not restored after the profile read (written {:02X}, read back {:02X})", status,
        found));
}

VorProfileReads TeskarVorIRCommunications::GetProfileReads(int32_t days, uint16_t interval, int32_t rollOver) {
    Services::EmptyProgressReporter reporter;
    return GetProfileReads(days, interval, rollOver, reporter);
}

VorProfileReads TeskarVorIRCommunications::GetProfileReads(int32_t days, uint16_t interval, int32_t rollOver,
                                                           Services::IProgressReporter& reporter) {
    // The read count divides by the interval and the readings wrap by the
    // roll-over: device values of 0 would make neither possible.
    if (interval == 0) throw ArgumentOutOfRangeException("interval", "The profile interval must be at least 1 minute.");
    if (rollOver <= 0) throw ArgumentOutOfRangeException("rollOver", "The roll-over must be at least 1.");
    // 0 is allowed and leads to an empty result without a download.
    if (days < -1) throw ArgumentOutOfRangeException("days", "Days must be -1 (all) or at least 0.");
    auto& channel = Channel();
    // The frames are read outside the exchanges: nobody else may talk meanwhile.
    std::lock_guard<Varnok::Locker> guard(channel.Locker());

    // CaptureCore adds to the reporter's current progress, so a reused reporter has to start from
    // 0.
    reporter.SetProgress(0);
    const uint16_t layout = ProfileLayoutValue::Get(channel, *clock_);
    // Status and position come from the same memory read, at offsets 0 and 5, so the block length
    // must be at least 6.
    const auto block = VorMemory::Read(channel, *clock_, StatusByteValue::At, ProfileBlockLength);
    const uint8_t status = block[0];
    const uint8_t position = block[5];
    const uint16_t age = ProfileAgeValue::Get(channel, *clock_);

    // The age is in minutes and is taken off the current time, then the seconds are cut. At
    // 10:47:30 with an age of 17 the time base is 10:30:00.
    const DateTime now = time_->UtcNow().AddMinutes(-static_cast<double>(age));
    const DateTime timeBase(now.Ticks() - now.Ticks() % TimeSpan::TicksPerMinute, now.Kind());

    const int32_t total = GetProfileReadsCount();
    int32_t wanted = total;
    // Whole reads only, rounded down: 7 days at 60 minutes are 168. The product is formed in 64
    // bits so that a large number of days cannot overflow before it is limited to the total.
    if (days != -1) wanted = static_cast<int32_t>(std::min<int64_t>(total, int64_t{days} * 1440 / interval));
    reporter.SetCanceled(false);
    reporter.SetMaxProgress(wanted);

    VorProfileReads result;
    result.Expected = wanted;
    bool complete = true;
    if (wanted == 0) return result;

    // Only when these bits are all set as required does the memory count as two parts that need
    // separate downloads; otherwise one capture covers everything.
    if ((status & WrapBit) != 0 && (layout & 0x200) != 0 && (layout & 0xC000) != 0) {
        // The top two bits give pages' worth of 21 reads, capped at two: 1 gives 21, while 2 and 3
        // both give 42. The next two bits are treated alike for b, which may also be 0.
        const int32_t a = std::min((layout >> 14) * PageReads, 2 * PageReads);
        const int32_t b = std::min(((layout >> 12) & 3) * PageReads, 2 * PageReads);
        const int32_t pages = layout & 0x1FF;
        const int32_t c = (layout & 0x800) != 0 ? PageReads : 0;
        const int32_t q = position / 3;
        // The number of reads the first part can supply. Layout 0x5A05 and position 12 give a 21,
        // b 21, pages 5, c 21 and q 4, hence 21 * 511 + 21 * 4 + 21 + 4 = 10840.
        const int32_t limit = a * PartPages + b * (pages - 1) + c + q;
        const int32_t first = std::max(0, std::min(wanted, limit));

        // The first part is downloaded with WrapBit cleared and the second with it set again, so
        // these steps cannot change places. The other status bits are kept.
        StatusByteValue::Set(channel, *clock_, static_cast<uint8_t>(status & ~WrapBit));
        Capture part;
        try {
            part =
                CaptureCore(ToReadNumber(first), ToReadNumber(first), interval, rollOver, reporter, true, 0, timeBase);
        } catch (...) {
            // The endpoint must get its status byte back whatever ended the capture. Should this
            // fail too, its own exception replaces the one being handled.
            RestoreStatus(status);
            throw;
        }
        // Kept outside the try block: inside it, a failed restore would be caught and the restore
        // run a second time.
        RestoreStatus(status);
        result.Reads = std::move(part.Reads);
        complete = part.Complete;

        if (!reporter.Canceled() && wanted > first) {
            const auto start2 = static_cast<uint16_t>(total - a * PartPages);
            // What remains for the second part. Continuing the example with a total of 15000,
            // start2 is 4269 and this is 4269 - 84 - 21 - 4 = 4160, the total less the 10840 of
            // the first part.
            const int32_t avail2 = start2 - b * (pages - 1) - c - q;
            const int32_t count2 = std::min(wanted - first, avail2);
            if (count2 > 0) {
                auto second = CaptureCore(start2, ToReadNumber(count2), interval, rollOver, reporter, true,
                                          wanted - avail2, timeBase);
                std::move(second.Reads.begin(), second.Reads.end(), std::back_inserter(result.Reads));
                complete = complete && second.Complete;
            } else {
                // More reads were wanted than the two parts hold, so the result cannot be reported
                // as complete.
                complete = false;
            }
        }
    } else {
        auto part =
            CaptureCore(ToReadNumber(wanted), ToReadNumber(wanted), interval, rollOver, reporter, true, 0, timeBase);
        result.Reads = std::move(part.Reads);
        complete = part.Complete;
    }

    // Both tests are needed: the flag shows that no gap stayed open, the count that nothing is
    // missing or surplus. They come before the cancellation test, so a cancel that arrives after
    // the last read still yields Complete.
    if (complete && static_cast<int32_t>(result.Reads.size()) == wanted)
        result.Status = VorProfileReadStatus::Complete;
    else
        result.Status = reporter.Canceled() ? VorProfileReadStatus::Canceled : VorProfileReadStatus::Partial;
    return result;
}

}  // namespace Varnok::Communication::Teskar::Vor
