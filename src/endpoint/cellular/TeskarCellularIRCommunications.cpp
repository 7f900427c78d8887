/*
 * Offers the cellular endpoint's commands as typed methods over one shared communication layer. A
 * typical method hands SendRequest a command code, a payload writer and a reply reader, often
 * built from the small helpers below. The Exchange defined here adds a disposed check to the base
 * sender's, and methods that reach the channel by another route make that check themselves.
 * Interval history comes back as a lazy sequence that goes on using this object while it is
 * iterated, so the object must outlive it.
 */
#include "endpoint/cellular/TeskarCellularIRCommunications.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/services/EmptyProgressReporter.hpp"
#include "endpoint/cellular/EncryptionKeyGenerator.hpp"
#include "endpoint/cellular/HistoricalIntervalCommand.hpp"
#include "endpoint/cellular/TeskarCelluarIRRequest.hpp"
#include "transport/ExtendedIRResponseReader.hpp"
#include "transport/NullWakeupSender.hpp"

namespace Varnok::Communication::Teskar::Cellular {

namespace {

using C = CellularIRCommand;

// Exchanges and reads per exchange where they differ from 1 and 3.
constexpr int32_t Twice = 2;
constexpr int32_t Once = 1;
constexpr int32_t LongRead = 9;

// Called from the constructor's initialiser list, so a null layer throws before the base class is
// given a reference to it.
ISuspendedCommunications& Require(const std::shared_ptr<ISuspendedCommunications>& comLayer) {
    if (!comLayer) throw ArgumentNullException("comLayer");
    return *comLayer;
}

auto UnitByte(Unit unit) {
    return [unit](IO::StreamBase& writer) { writer.WriteByte(static_cast<uint8_t>(unit)); };
}
// Takes enums and integers alike and keeps the low eight bits.
template <class T>
auto OneByte(T value) {
    return [value](IO::StreamBase& writer) { writer.WriteByte(static_cast<uint8_t>(value)); };
}
auto Flag(bool value) { return OneByte(value ? 1 : 0); }
// Captures the view and not the characters, so the text must live until the request has been sent.
auto Text(std::string_view value) {
    return [value](IO::StreamBase& writer) { writer.WriteString(value); };
}
// Holds a reference, so the record must outlive the request. R supplies its own layout through
// WriteTo.
template <class R>
auto Record(const R& value) {
    return [&value](IO::StreamBase& writer) { value.WriteTo(writer); };
}

std::string ReadText(IO::StreamBase& reader) { return reader.ReadString(); }
uint32_t ReadU32(IO::StreamBase& reader) { return reader.ReadUInt32(); }
DateTime ReadTime(IO::StreamBase& reader) { return Wire::ReadCellularTime(reader); }
// The byte is not compared with the enum's named values, so a caller may get one that has no name.
template <class T>
T ReadByteAs(IO::StreamBase& reader) {
    return static_cast<T>(reader.ReadByte());
}
// R decodes itself in its constructor from the stream, the counterpart of WriteTo in Record.
template <class R>
R ReadRecord(IO::StreamBase& reader) {
    return R(reader);
}

}  // namespace

// The base is initialised first and sees comLayer before it is moved into the member. A null
// settings provider is accepted here and makes only SetSerialNumber fail.
TeskarCellularIRCommunications::TeskarCellularIRCommunications(std::shared_ptr<ISuspendedCommunications> comLayer,
                                                               std::shared_ptr<Services::ISettingsProvider> settings,
                                                               Services::IClock& clock)
    : CellularCommandSender(Require(comLayer), clock), comLayer_(std::move(comLayer)), settings_(std::move(settings)) {
    // Both calls change the shared layer itself, so its other holders are affected too.
    comLayer_->SetWakeupSender(std::make_shared<NullWakeupSender>());
    comLayer_->SetWakeupDelay(WakeupDelayMilliseconds);
}

void TeskarCellularIRCommunications::ThrowIfDisposed() const {
    if (disposed_) throw ObjectDisposedException("TeskarCellularIRCommunications");
}

// Checks before delegating, so a request on a disposed object fails with nothing sent.
std::shared_ptr<IO::Stream> TeskarCellularIRCommunications::Exchange(uint8_t messageType,
                                                                     const PayloadWriter& buildPayload, int32_t retries,
                                                                     int32_t readAttempts,
                                                                     std::optional<Secret> secret) {
    ThrowIfDisposed();
    return CellularCommandSender::Exchange(messageType, buildPayload, retries, readAttempts, secret);
}

// ---------------------------------------------------------------- identity and time

std::string TeskarCellularIRCommunications::GetFirmwareVersion() {
    // Bootload relies on this text as well: it compares it with the version it was asked to
    // install.
    return SendRequest(C::GetFirmwareVersion, ReadText);
}

DateTime TeskarCellularIRCommunications::GetCurrentTime() { return SendRequest(C::GetCurrentTime, ReadTime); }

SetResponse TeskarCellularIRCommunications::SetCurrentTime(const DateTime& value) {
    return SendRequest(C::SetCurrentTime, [&](IO::StreamBase& w) { Wire::WriteCellularTime(w, value); });
}

std::string TeskarCellularIRCommunications::GetSerialNumber(Unit unit) {
    return SendRequest(C::GetSerialNumber, UnitByte(unit), ReadText);
}

// Sends the unit, the serial number and the derived key in one body. Exchange is called directly
// so that the key's place in the body can be passed along, and the single response byte is then
// read here.
SetResponse TeskarCellularIRCommunications::SetSerialNumber(Unit unit, std::string_view serialNumber) {
    // Comes ahead of the key derivation, so a disposed object fails before the salt is fetched.
    ThrowIfDisposed();
    if (!settings_)
        throw InvalidOperationException(
            fmt::format("The setting \"{}\" is not set: the cellular endpoint key cannot be derived",
                        EncryptionKeyGenerator::SaltSetting));
    // The key is of the whole number; the endpoint stores at most 14 characters of it.
    auto key = EncryptionKeyGenerator(*settings_).Generate(serialNumber);
    // Of a 16-character number the first 14 are sent, while a change in the last two still gives a
    // different key.
    const auto stored = serialNumber.substr(0, std::min(serialNumber.size(), SerialNumberLength));
    // Offset and length of the key within the body: the unit byte, the text, and one more byte for
    // the written string. A 14-character number puts the key at offset 16. Any change to the body
    // below must be matched here, or other bytes get marked.
    const Secret secret{1 + stored.size() + 1, key.size()};
    const PayloadWriter body = [&](IO::StreamBase& w) {
        w.WriteByte(static_cast<uint8_t>(unit));
        w.WriteString(stored);
        w.Write(key);
    };
    auto reply = Exchange(static_cast<uint8_t>(C::SetSerialNumber), body, DefaultRetries, DefaultReadAttempts, secret);
    std::fill(key.begin(), key.end(), 0);
    IO::LittleEndianStream reader(reply);
    return ReadByteAs<SetResponse>(reader);
}

uint32_t TeskarCellularIRCommunications::GetRuntime() { return SendRequest(C::GetEndpointRunTime, ReadU32); }

std::string TeskarCellularIRCommunications::GetHardwareVersion() {
    return SendRequest(C::GetHardwareVersion, ReadText);
}

SetResponse TeskarCellularIRCommunications::SetHardwareVersion(std::string_view value) {
    return SendRequest(C::SetHardwareVersion, Text(value));
}

uint32_t TeskarCellularIRCommunications::GetProductCode() { return SendRequest(C::GetProductCode, ReadU32); }

std::string TeskarCellularIRCommunications::GetBootloaderVersion() {
    return SendRequest(C::GetBootloaderVersion, ReadText);
}

// ---------------------------------------------------------------- timings

TransmitTimings TeskarCellularIRCommunications::GetTransmitTimings() {
    return SendRequest(C::GetTransmitTimings, ReadRecord<TransmitTimings>);
}

SetResponse TeskarCellularIRCommunications::SetTransmitTimings(const TransmitTimings& value) {
    return SendRequest(C::SetTransmitTimings, Record(value));
}

ProfileTimings TeskarCellularIRCommunications::GetProfileTimings() {
    return SendRequest(C::GetProfileTimings, ReadRecord<ProfileTimings>);
}

SetResponse TeskarCellularIRCommunications::SetProfileTimings(const ProfileTimings& value) {
    return SendRequest(C::SetProfileTimings, Record(value));
}

DateTime TeskarCellularIRCommunications::GetNextScheduledTransmitTime() {
    return SendRequest(C::GetNextScheduledTransmitTime, ReadTime);
}

DateTime TeskarCellularIRCommunications::GetSleepModeTime() { return SendRequest(C::GetSleepModeTime, ReadTime); }

// ---------------------------------------------------------------- reading, status and encoder

uint32_t TeskarCellularIRCommunications::GetCurrentReading(Unit unit) {
    return SendRequest(C::GetCurrentReading, UnitByte(unit), ReadU32);
}

SetResponse TeskarCellularIRCommunications::SetCurrentReading(Unit unit, uint32_t curentReading) {
    return SendRequest(C::SetCurrentReading, [&](IO::StreamBase& w) {
        w.WriteByte(static_cast<uint8_t>(unit));
        w.WriteUInt32(curentReading);
    });
}

uint32_t TeskarCellularIRCommunications::ForceRead(Unit unit) {
    return SendRequest(C::ForceMeterRead, UnitByte(unit), ReadU32);
}

ParsedEncoderRead TeskarCellularIRCommunications::GetFullEncoderMessage(Unit unit) {
    // Parsing happens in the ParsedEncoderRead constructor, so a malformed message makes this call
    // throw although the exchange itself succeeded.
    return SendRequest(C::GetFullEncoderMessage, UnitByte(unit),
                       [](IO::StreamBase& r) { return ParsedEncoderRead(r.ReadString()); });
}

std::shared_ptr<CellularExtendedStatus> TeskarCellularIRCommunications::GetExtendedStatus(Unit unit) {
    // Takes ten bytes from the reply and leaves their decoding to the status type.
    return SendRequest(C::GetStatus, UnitByte(unit),
                       [](IO::StreamBase& r) { return std::make_shared<CellularExtendedStatus>(r.Read(10)); });
}

ChannelConfiguration TeskarCellularIRCommunications::GetChannelConfiguration(Unit unit) {
    return SendRequest(C::GetChannelConfiugration, UnitByte(unit), ReadRecord<ChannelConfiguration>);
}

// Uses the channel configuration command but sends just the unit and the adaptor type, not the
// full record that GetChannelConfiguration reads.
SetResponse TeskarCellularIRCommunications::SetAdaptorType(Unit unit, uint8_t adaptorType) {
    return SendRequest(C::SetChannelConfiguration, [&](IO::StreamBase& w) {
        w.WriteByte(static_cast<uint8_t>(unit));
        w.WriteByte(adaptorType);
    });
}

EncoderConfiguration TeskarCellularIRCommunications::GetEncoderConfiguration(Unit unit) {
    return SendRequest(C::GetEncoderConfiguration, UnitByte(unit), ReadRecord<EncoderConfiguration>);
}

// ---------------------------------------------------------------- location and modes

GPSCoordinates TeskarCellularIRCommunications::GetGPSCoordinates() {
    return SendRequest(C::GetGPSCoordinates, ReadRecord<GPSCoordinates>);
}

SetResponse TeskarCellularIRCommunications::SetGPSCoordinates(const GPSCoordinates& value) {
    return SendRequest(C::SetGPSCoordinates, Record(value));
}

OperatingMode TeskarCellularIRCommunications::GetOperatingMode() {
    return SendRequest(C::GetOperatingMode, ReadByteAs<OperatingMode>);
}

SetResponse TeskarCellularIRCommunications::SetOperatingMode(OperatingMode value) {
    return SendRequest(C::SetOperatingMode, OneByte(value));
}

NetworkType TeskarCellularIRCommunications::GetNetworkType() {
    return SendRequest(C::GetNetworkType, ReadByteAs<NetworkType>);
}

SetResponse TeskarCellularIRCommunications::SetNetworkType(NetworkType value) {
    return SendRequest(C::SetNetworkType, OneByte(value));
}

// ---------------------------------------------------------------- modem

ModemHostConfiguration TeskarCellularIRCommunications::GetModemHostConfiguration() {
    return SendRequest(C::GetModemHostConfiguration, ReadRecord<ModemHostConfiguration>);
}

SetResponse TeskarCellularIRCommunications::SetModemHostConfiguration(const ModemHostConfiguration& value) {
    return SendRequest(C::SetModemHostConfiguration, Record(value));
}

// Reads strings until the reply is used up and splits each at its first colon, so a value may
// contain colons: "a:b:c" gives the name "a" and the value "b:c".
ModemProperties TeskarCellularIRCommunications::GetModemProperties() {
    return SendRequest(C::GetModemProperties, [](IO::StreamBase& r) {
        ModemProperties properties([](const std::string&) { return std::string(); });
        while (r.HasData(1)) {
            const std::string line = r.ReadString();
            const auto colon = line.find(':');
            // A string without a colon is skipped, and reading goes on with the next one.
            if (colon == std::string::npos) continue;
            properties.Set(line.substr(0, colon), line.substr(colon + 1));
        }
        return properties;
    });
}

// Allows two exchanges of nine reads each instead of one of three, so this call can wait much
// longer for its answer than a plain command.
SetResponse TeskarCellularIRCommunications::TurnModemOn() { return SendRequest(C::TurnOnModem, Twice, LongRead); }

std::string TeskarCellularIRCommunications::GetModemIdentifier() {
    return SendRequest(C::GetModemIdentifier, ReadText, Twice, LongRead);
}

std::string TeskarCellularIRCommunications::GetSIMCardIdentifier() {
    return SendRequest(C::GetSIMCardIdentifier, ReadText, Twice, LongRead);
}

// The three texts travel in this order in one body. They share a type, so the compiler will not
// notice arguments passed in the wrong order.
SetResponse TeskarCellularIRCommunications::Provision(std::string_view modemId, std::string_view mdn,
                                                      std::string_view min) {
    return SendRequest(C::SetModemMDNMIN, [&](IO::StreamBase& w) {
        w.WriteString(modemId);
        w.WriteString(mdn);
        w.WriteString(min);
    });
}

SetResponse TeskarCellularIRCommunications::ChangeContinualTransmitMode(ContinualTransmitMode state) {
    return SendRequest(C::ChangeContinualTransmitMode, OneByte(state), Twice, LongRead);
}

// Waits long but makes one exchange only, so a slow answer does not start the test a second time.
SetResponse TeskarCellularIRCommunications::RunModemTest() { return SendRequest(C::ModemPowerOnTest, Once, LongRead); }

// Sends the command and returns without waiting for an answer; the caller follows the task by
// calling Receive on the result. The receiver reads from this object's channel, so the channel
// must outlive it, and another command sent in the meantime would read from the same stream of
// replies.
StringStatusReceiver TeskarCellularIRCommunications::ForceNetworkTransmit() {
    ThrowIfDisposed();
    TeskarCelluarIRRequest request(Coms(), 1, 1, Clock());
    request.SetMessageType(static_cast<uint8_t>(C::ForceNetworkTransmit));
    // Written straight to the channel because Exchange would take the first reply for itself. That
    // also bypasses its disposed check, hence the one above.
    Coms().Write(request.BuildPacket());
    // The task's end arrives under the same code as the request, its progress texts under
    // ModemDataTaskStatus. Being constexpr, the value can be used in the lambda without a capture.
    constexpr auto end = static_cast<uint8_t>(C::ForceNetworkTransmit);
    return StringStatusReceiver(std::make_unique<Requests::ExtendedIRResponseReader>(
                                    Coms(), TeskarCelluarIRRequest::ResponseHeader, DefaultReadAttempts, Clock()),
                                static_cast<uint8_t>(C::ModemDataTaskStatus),
                                [](const Requests::ExtendedIRResponse& reply) { return reply.MessageType() == end; });
}

// ---------------------------------------------------------------- power and tests

SetResponse TeskarCellularIRCommunications::RunEEPROMTest() { return SendRequest(C::RunEEPROMTest, Twice, LongRead); }

SetResponse TeskarCellularIRCommunications::ChangeLED(bool state) {
    return SendRequest(C::SetLCDState, Flag(state), Twice, LongRead);
}

ResetType TeskarCellularIRCommunications::GetResetCause() {
    // One exchange with a long read, unlike the neighbouring commands that may ask twice.
    return SendRequest(C::GetResetCause, ReadByteAs<ResetType>, Once, LongRead);
}

uint16_t TeskarCellularIRCommunications::GetVWVoltage() {
    return SendRequest(
        C::GetVWVoltage, [](IO::StreamBase& r) { return r.ReadUInt16(); }, Twice, LongRead);
}

SetResponse TeskarCellularIRCommunications::ChangePowerRail(CellularPowerRail rail, bool state) {
    return SendRequest(
        C::ChangePowerRail,
        [&](IO::StreamBase& w) {
            w.WriteByte(static_cast<uint8_t>(rail));
            w.WriteByte(state ? 1 : 0);
        },
        Twice, LongRead);
}

BatteryInfo TeskarCellularIRCommunications::GetBatteryInfo() {
    return SendRequest(C::GetBatteryInfo, ReadRecord<BatteryInfo>);
}

// Sends the type byte alone, although GetBatteryInfo reads a whole record.
SetResponse TeskarCellularIRCommunications::SetBatteryType(BatteryType type) {
    return SendRequest(C::SetBatteryInfo, OneByte(type));
}

int16_t TeskarCellularIRCommunications::GetTemperature() {
    // Read as a signed value, so temperatures below zero keep their sign; no scaling is applied.
    return SendRequest(C::GetTemperature, [](IO::StreamBase& r) { return r.ReadInt16(); });
}

SetResponse TeskarCellularIRCommunications::ResetBatteryStatistics() { return SendRequest(C::ResetBatteryFuelGauge); }

SetResponse TeskarCellularIRCommunications::Reset() { return SendRequest(C::SoftReset); }

// The timeout is part of the payload for the endpoint. It does not change how long this call
// waits, which the exchange and read counts below decide.
SetResponse TeskarCellularIRCommunications::ChangePowerState(LowPowerTestType type, uint16_t timeout) {
    return SendRequest(
        C::RunLowPowerTest,
        [&](IO::StreamBase& w) {
            w.WriteByte(static_cast<uint8_t>(type));
            w.WriteUInt16(timeout);
        },
        Twice, LongRead);
}

// ---------------------------------------------------------------- memory

uint8_t TeskarCellularIRCommunications::GetRamByte(uint16_t address) {
    return SendRequest(
        C::GetRAM,
        [&](IO::StreamBase& w) {
            w.WriteUInt16(address);
            // The byte after the address selects the width: 0x00 for one byte, 0x01 for a word. It
            // has to agree with what the reply reader takes.
            w.WriteByte(0x00);
        },
        [](IO::StreamBase& r) { return r.ReadByte(); });
}

uint16_t TeskarCellularIRCommunications::GetRamWord(uint16_t address) {
    return SendRequest(
        C::GetRAM,
        [&](IO::StreamBase& w) {
            w.WriteUInt16(address);
            w.WriteByte(0x01);
        },
        [](IO::StreamBase& r) { return r.ReadUInt16(); });
}

// The type of the argument picks the width that is written. A plain int converts equally well to
// both overloads and does not compile, so callers must pass a uint8_t or a uint16_t.
SetResponse TeskarCellularIRCommunications::SetRam(uint16_t address, uint8_t value) {
    return SendRequest(C::SetRAM, [&](IO::StreamBase& w) {
        w.WriteUInt16(address);
        w.WriteByte(0x00);
        w.WriteByte(value);
    });
}

SetResponse TeskarCellularIRCommunications::SetRam(uint16_t address, uint16_t value) {
    return SendRequest(C::SetRAM, [&](IO::StreamBase& w) {
        w.WriteUInt16(address);
        // Marks a word and must match the two-byte value that follows.
        w.WriteByte(0x01);
        w.WriteUInt16(value);
    });
}

// The length is a single byte, so one call asks for at most 255 bytes, and larger ranges need
// several calls. The address goes out as 24 bits, which makes 0xFFFFFF the highest one that can be
// sent.
std::vector<uint8_t> TeskarCellularIRCommunications::GetFlashRange(uint32_t address, uint8_t length) {
    return SendRequest(
        C::GetFlash,
        [&](IO::StreamBase& w) {
            w.WriteUInt24(address);
            w.WriteByte(length);
        },
        [](IO::StreamBase& r) {
            // Returns whatever is left in the reply, which need not be the length asked for, so
            // callers should check the size.
            return r.Read(static_cast<int32_t>(r.BaseStream().Length() - r.BaseStream().Position()));
        });
}

SetResponse TeskarCellularIRCommunications::BootloadAbort() { return SendRequest(C::BootloadAbort); }

// ---------------------------------------------------------------- interval history

SetResponse TeskarCellularIRCommunications::ClearIntervalHistory(Unit unit) {
    // The command object is a sender of its own on the same channel and does not pass through the
    // Exchange above, so the disposed check is made here.
    ThrowIfDisposed();
    return HistoricalIntervalCommand(Coms(), Clock()).Clear(unit);
}

LazySequence<TeskarCellularProfileRead> TeskarCellularIRCommunications::GetIntervalHistory(Unit unit, int32_t days,
                                                                                           uint16_t interval) {
    auto reporter = std::make_shared<Services::EmptyProgressReporter>();
    // The reporter is passed twice: as the reference to report to, and as the pointer that keeps
    // it alive within the sequence.
    return HistorySequence(unit, days, interval, *reporter, reporter);
}

LazySequence<TeskarCellularProfileRead> TeskarCellularIRCommunications::GetIntervalHistory(
    Unit unit, int32_t days, uint16_t interval, Services::IProgressReporter& reporter) {
    // Nothing keeps the caller's reporter alive, so it must outlive the sequence and its
    // iterators.
    return HistorySequence(unit, days, interval, reporter, nullptr);
}

// Checks the arguments at once but sends nothing yet. Each iteration gets its own state, asks for
// the record count on its first pull and then fetches a block whenever the previous one is used
// up. With AllDays the interval is ignored and every counted record is wanted.
LazySequence<TeskarCellularProfileRead> TeskarCellularIRCommunications::HistorySequence(
    Unit unit, int32_t days, uint16_t interval, Services::IProgressReporter& reporter, std::shared_ptr<void> keep) {
    // An interval of 0 would divide by zero, one above a day would give no records.
    if (days != AllDays && (interval == 0 || interval > MinutesPerDay))
        throw ArgumentOutOfRangeException("interval", "The interval must lie in 1 to 1440 minutes");
    // Progress of one iteration. Delivered counts the records handed out and doubles as the start
    // index of the next request; Next is the place within Block.
    struct State {
        bool Started = false;
        int64_t Count = 0;
        int64_t Delivered = 0;
        std::vector<TeskarCellularProfileRead> Block;
        std::size_t Next = 0;
    };
    // The reporter is captured as a pointer, since capturing the reference by copy would try to
    // copy the reporter itself. The body never reads keep; holding it is its whole purpose.
    return LazySequence<TeskarCellularProfileRead>([this, unit, days, interval, reporter = &reporter, keep] {
        // Created per iteration, so a second begin() starts from the first record. It is shared
        // because std::function may copy the lambda, and the copies must continue from the same
        // place.
        auto state = std::make_shared<State>();
        return [this, unit, days, interval, reporter, keep, state]() -> std::optional<TeskarCellularProfileRead> {
            HistoricalIntervalCommand command(Coms(), Clock());
            // The first pull happens inside begin(), so a disposed object or a failing count
            // request shows up there and not when the sequence is built.
            if (!state->Started) {
                state->Started = true;
                ThrowIfDisposed();
                reporter->SetProgress(0);
                state->Count = command.Count(unit);
                // Days times records per day, limited to what the endpoint holds: 2 days at 60
                // minutes want 48 records, and with 30 stored the count is 30. A negative number
                // of days other than AllDays gives 0.
                if (days != AllDays)
                    state->Count = std::clamp<int64_t>(int64_t{days} * (MinutesPerDay / interval), 0, state->Count);
                // Rounds up, so a partly filled last block counts as a full progress step.
                reporter->SetMaxProgress(
                    static_cast<int32_t>((state->Count + HistoryBlockSize - 1) / HistoryBlockSize));
                reporter->SetProgress(0);
                reporter->SetStyle(Services::ProgressStyle::Blocks);
            }
            if (state->Next >= state->Block.size()) {
                // A block counts as done when the record after its last one is asked for. On the
                // first pull the block is still empty and no step is added.
                if (!state->Block.empty()) reporter->SetProgress(reporter->Progress() + 1);
                state->Block.clear();
                state->Next = 0;
                // Cancelling takes effect between blocks; records already fetched are still handed
                // out.
                if (state->Delivered >= state->Count || reporter->Canceled()) return std::nullopt;
                // Checked again for each block, because the object can be disposed between two
                // pulls.
                ThrowIfDisposed();
                // The last request is cut to the records still missing. HistoryBlockSize must not
                // exceed 255, since the number goes out as one byte.
                const auto wanted = std::min<int64_t>(state->Count - state->Delivered, HistoryBlockSize);
                // Starting from Delivered means that a block shorter than wanted leaves no gap:
                // the next request goes on right after the last record received.
                state->Block = command.Get(unit, static_cast<uint16_t>(state->Delivered), static_cast<uint8_t>(wanted));
                // An endpoint that hands over nothing more ends the read rather than being asked forever.
                if (state->Block.empty()) return std::nullopt;
            }
            ++state->Delivered;
            // Moves the record out of the block; its slot is not read again, as Next only advances
            // until the block is cleared.
            return std::move(state->Block[state->Next++]);
        };
    });
}

}  // namespace Varnok::Communication::Teskar::Cellular
