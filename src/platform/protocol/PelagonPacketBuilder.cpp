/*
 * Turns queued key-length-value entries into one encoded frame, together with the byte ranges of
 * it that a log has to mask. An entry stores a writer instead of bytes, and the writers run when
 * BuildFrame fills the payload, so key width and byte order are those in force at that moment. The
 * payload holds the identifier, the acknowledgement, the packet number and then the entries in the
 * order they were added, and the frame codec encodes it. Secret values are found when a structured
 * value is added, as offsets inside that value, and BuildFrame shifts them to frame positions.
 */
#include "platform/protocol/PelagonPacketBuilder.hpp"

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"
#include "platform/protocol/PelagonFrameCodec.hpp"
#include "platform/protocol/PelagonKeys.hpp"
#include "platform/protocol/PelagonSubKeys.hpp"
#include "transport/BlockLog.hpp"

namespace Varnok::Pelagon {

namespace {

// Sub-keys whose values are secrets, by parent key.
struct SecretSubKey {
    uint16_t Parent;
    uint16_t SubKey;
};
// The pair has to match, not the sub-key alone, because sub-key numbers repeat between parents:
// 0x01 is Password under FirmwareUpdateStart but ChannelID under FlowTotalizer.
constexpr SecretSubKey SecretSubKeys[] = {
    {PelagonCoreKey::FirmwareUpdateStart.Value(), FirmwareUpdateStartSubKey::Password.Value()},
    // Its value starts with the site's action confirmation code.
    {PelagonExtendedKey::QuorinActionCommand.Value(), QuorinActionCommandSubKey::ClearAlarmStatus.Value()},
    {PelagonExtendedKey::QuorinActionCommand.Value(), QuorinActionCommandSubKey::ClearTotalizer.Value()},
    // The valve's re-home order carries the site's re-home code.
    {PelagonExtendedKey::ValveHostCommand.Value(), 0xD7},
};

bool IsSecret(uint16_t parent, uint16_t subKey) {
    for (const auto& secret : SecretSubKeys)
        if (secret.Parent == parent && secret.SubKey == subKey) return true;
    return false;
}

// Runs an entry's writer and checks that it wrote what its length announced,
// since a different count would shift every later field of the frame.
void WriteValue(IO::StreamBase& stream, const PelagonValueBuilder& entry) {
    // The count is a difference of positions because the stream already holds the fields written
    // before this value.
    const int64_t before = stream.BaseStream().Position();
    // An entry without a writer adds no bytes, so it passes the check below only with Length 0.
    if (entry.Value) entry.Value(stream);
    const int64_t written = stream.BaseStream().Position() - before;
    if (written != entry.Length)
        throw InvalidOperationException(fmt::format("The value of key 0x{:04X} wrote {} bytes where its length is {}.",
                                                    entry.KeyValue, written, entry.Length));
}

// BuildFrame dereferences Integrity without a test, so a null strategy is replaced here. Integrity
// is a public field, and later assignments have to keep it non-null as well.
std::shared_ptr<const IPacketIntegrityStrategy> OrCrc32(std::shared_ptr<const IPacketIntegrityStrategy> strategy) {
    return strategy ? strategy : std::make_shared<CRC32IntegrityStrategy>();
}

}  // namespace

// ---------------------------------------------------------------- sub-key values

PelagonSubKeyValueBuilder& PelagonSubKeyValueBuilder::AddEntry(uint16_t key, ValueWriter writer, uint16_t length) {
    // Both checks come before the push, so a refused entry leaves the list as it was, and the
    // one-byte casts in Build lose nothing.
    if (key > 0xFF) throw ArgumentOutOfRangeException("key", "A sub-key above 255 does not fit its one-byte field.");
    if (length > 0xFF)
        throw ArgumentOutOfRangeException("value", "A sub-key value above 255 bytes does not fit its length byte.");
    entries_.push_back(PelagonValueBuilder{key, std::move(writer), length, {}});
    return *this;
}

void PelagonSubKeyValueBuilder::Build(IO::StreamBase& stream) const {
    for (const auto& entry : entries_) {
        // The length byte goes out before the writer runs, so WriteValue has to confirm it
        // afterwards.
        stream.WriteByte(static_cast<uint8_t>(entry.KeyValue)).WriteByte(static_cast<uint8_t>(entry.Length));
        WriteValue(stream, entry);
    }
}

// ---------------------------------------------------------------- entry list

PelagonValueBuilderList& PelagonValueBuilderList::AddEntry(uint16_t key, ValueWriter writer, uint16_t length) {
    entries_.push_back(PelagonValueBuilder{key, std::move(writer), length, {}});
    return *this;
}

PelagonValueBuilderList& PelagonValueBuilderList::AddSubKey(
    uint16_t key, const std::function<void(PelagonSubKeyValueBuilder&)>& action) {
    // Shared ownership lets the writer below keep the sub-key entries alive after this call
    // returns, until the frame is built.
    auto subKeys = std::make_shared<PelagonSubKeyValueBuilder>(streamCreator_);
    if (action) action(*subKeys);
    PelagonValueBuilder entry{key, [subKeys](IO::StreamBase& s) { subKeys->Build(s); }, 0, {}};
    // Measured only after the action has run, with the same writer that later fills the frame, so
    // the announced length covers all the sub-keys added.
    entry.Length = MeasureLength(streamCreator_, entry.Value);
    std::size_t offset = 0;
    for (const auto& sub : subKeys->Entries()) {
        // The offset skips the sub-key and length bytes, which stay readable in logs. With a
        // 2-byte ProductID followed by an 8-byte Password, offset is 4 at the password, its range
        // is {6, 8}, and offset then moves on to 14.
        if (IsSecret(key, sub.KeyValue)) entry.Secret.push_back({offset + 2, sub.Length});
        offset += 2 + sub.Length;
    }
    entries_.push_back(std::move(entry));
    return *this;
}

// ---------------------------------------------------------------- packet

PelagonPacketBuilder::PelagonPacketBuilder()
    : PelagonPacketBuilder(std::shared_ptr<const IPacketIntegrityStrategy>()) {}

PelagonPacketBuilder::PelagonPacketBuilder(std::shared_ptr<const IPacketIntegrityStrategy> integrityStrat)
    : Parameters(IO::StreamFactory(&IO::LittleEndianStream::Create)), Integrity(OrCrc32(std::move(integrityStrat))) {}

PelagonPacketBuilder::PelagonPacketBuilder(std::string deviceId,
                                           std::shared_ptr<const IPacketIntegrityStrategy> integrityStrat)
    : PelagonPacketBuilder(std::move(integrityStrat)) {
    if (!deviceId.empty()) {
        // The writer keeps its own copy of the text because deviceId is moved into DeviceId below.
        // Capturing this instead of the width lets an IsLight set after construction still count.
        DeviceIdWriter = [this, text = deviceId](IO::StreamBase& s) {
            WriteKeyField(s, PelagonCoreKey::DeviceIDString.Value(), KeyLength());
            WriteKeyField(s, static_cast<uint16_t>(s.GetStringLength(text)), KeyLength());
            s.WriteString(text);
        };
    }
    DeviceId = std::move(deviceId);
}

PelagonPacketBuilder::PelagonPacketBuilder(uint32_t deviceId,
                                           std::shared_ptr<const IPacketIntegrityStrategy> integrityStrat)
    : PelagonPacketBuilder(std::move(integrityStrat)) {
    DeviceIdWriter = [this, deviceId](IO::StreamBase& s) {
        WriteKeyField(s, PelagonCoreKey::DeviceID.Value(), KeyLength());
        // The 4 is the size of the u32 that follows.
        WriteKeyField(s, 4, KeyLength());
        s.WriteUInt32(deviceId);
    };
    DeviceId = fmt::format("{}", deviceId);
}

// Only the DeviceId field is copied; no DeviceIdWriter is set, so the answer carries no identifier
// entry of its own. Without a framing packet the defaults of the plain constructor stay.
PelagonPacketBuilder::PelagonPacketBuilder(const PelagonPacket& respondingTo) : PelagonPacketBuilder() {
    DeviceId = respondingTo.DeviceId;
    ResponseCode = PelagonResponseCode::OK;
    if (const auto& frame = respondingTo.FramingPacket) {
        IsLight = frame->IsLight();
        if (frame->Integrity()) Integrity = frame->Integrity();
        SetStreamCreator(frame->StreamWrapper());
    }
    const auto packetId = respondingTo.Parameters[PelagonCoreKey::PacketID];
    // With no PacketID to read, RespondingTo stays empty and BuildFrame acknowledges number 0.
    if (packetId) RespondingTo = packetId->ReadUInt16();
}

BuiltFrame PelagonPacketBuilder::BuildFrame() const {
    auto memory = std::make_shared<IO::MemoryStream>();
    const auto payload = StreamCreator()(memory);
    const int32_t width = KeyLength();
    if (DeviceIdWriter) DeviceIdWriter(*payload);
    // The value is two u16 fields, the acknowledged number and the response code, hence length 4.
    // The whole entry takes 8 bytes in a full frame and 6 in a light one.
    if (ResponseCode) {
        WriteKeyField(*payload, PelagonCoreKey::PacketAcknowledge.Value(), width);
        WriteKeyField(*payload, 4, width);
        payload->WriteUInt16(RespondingTo.value_or(0)).WriteUInt16(static_cast<uint16_t>(*ResponseCode));
    }
    if (SequenceNumber) {
        WriteKeyField(*payload, PelagonCoreKey::PacketID.Value(), width);
        WriteKeyField(*payload, 2, width);
        payload->WriteUInt16(*SequenceNumber);
    }
    BuiltFrame built;
    for (const auto& entry : Parameters) {
        WriteKeyField(*payload, entry.KeyValue, width);
        WriteKeyField(*payload, entry.Length, width);
        // Taken after key and length but before the value, so it is where the value starts in the
        // finished frame. For a first entry in a full frame the payload position is 4, and a
        // secret at offset 2 lands at HeaderLength + 6.
        const auto valueAt = PelagonFrameCodec::HeaderLength + static_cast<std::size_t>(memory->Position());
        for (const auto& secret : entry.Secret) built.Redacted.push_back({valueAt + secret.Offset, secret.Count});
        WriteValue(*payload, entry);
    }
    built.Bytes = PelagonFrameCodec::Encode(StreamCreator(), IsLight, *Integrity, memory->Buffer());
    // The integrity value closes the frame.
    const auto integrity = static_cast<std::size_t>(Integrity->Size());
    // Bytes must be filled by now, since its size places this range: a 40-byte frame with a 4-byte
    // integrity value gives {36, 4}.
    built.Redacted =
        Communication::BlockLog::WithIntegrity(std::move(built.Redacted), {built.Bytes.size() - integrity, integrity});
    return built;
}

}  // namespace Varnok::Pelagon
