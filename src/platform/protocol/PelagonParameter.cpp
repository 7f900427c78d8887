/*
 * Splits a received payload into key-length-value entries, finds values and acknowledgement
 * records by key, and builds the same kind of entries locally. UnpackData gives each entry a
 * stream over its own copy of the value, and ExtractSubKeys runs the same loop with one-byte
 * fields over a single value. Lookups hand out the entry's own stream, not a copy, so its read
 * position is shared by everyone who holds it. The acknowledgement readers index the list on their
 * first call and answer from that index afterwards.
 */
#include "platform/protocol/PelagonParameter.hpp"

#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"
#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Pelagon {

namespace {

int64_t Remaining(const IO::StreamBase& stream) {
    return stream.BaseStream().Length() - stream.BaseStream().Position();
}

std::shared_ptr<IO::StreamBase> WrapBytes(const IO::StreamFactory& streamCreator, std::vector<uint8_t> bytes) {
    return streamCreator(std::make_shared<IO::MemoryStream>(std::move(bytes)));
}

}  // namespace

ParameterLengthMismatchException::ParameterLengthMismatchException(std::optional<uint32_t> key)
    : Exception("Exception of type 'ParameterLengthMismatchException' was thrown."), Key(key) {}

PelagonParameter::PelagonParameter(IO::StreamFactory streamCreator) : StreamCreator(std::move(streamCreator)) {}

std::vector<uint8_t> PelagonParameter::ToRaw() const {
    auto memory = std::make_shared<IO::MemoryStream>();
    const auto stream = StreamCreator(memory);
    const int32_t width = KeyLength.value_or(2);
    WriteKeyField(*stream, KeyValue, width);
    WriteKeyField(*stream, Length, width);
    if (Data) {
        // The position is put back afterwards, so that a caller halfway through reading Data can
        // go on where it was.
        const int64_t at = Data->BaseStream().Position();
        Data->SeekToBeginning();
        stream->Write(Data->Read(Length));
        Data->BaseStream().SetPosition(at);
    }
    return memory->ToArray();
}

PelagonParameterList PelagonParameter::ExtractSubKeys() const {
    if (!Data) return PelagonParameterList();
    // Sub-key fields are one byte wide whatever the width of the parent entry. The call reads Data
    // to its end, so a second call without a rewind returns an empty list.
    return PelagonParameterList(UnpackData(*Data, 1, StreamCreator));
}

std::vector<std::shared_ptr<PelagonParameter>> UnpackData(IO::StreamBase& payload, int32_t keyLength,
                                                          const IO::StreamFactory& streamCreator) {
    std::vector<std::shared_ptr<PelagonParameter>> parameters;
    while (Remaining(payload) > 0) {
        // Key and length need 2 * keyLength bytes together: with 2-byte fields, 3 leftover bytes
        // end here, before a key could be read.
        if (Remaining(payload) < 2 * keyLength) throw ParameterLengthMismatchException();
        const uint16_t key = payload.ReadUInt16(static_cast<uint16_t>(keyLength));
        const uint16_t length = payload.ReadUInt16(static_cast<uint16_t>(keyLength));
        // Checked before the value is read. For the little-endian bytes 05 00 04 00 AA BB with
        // 2-byte fields, key 5 announces 4 bytes while 2 remain, so the exception carries key 5.
        if (length > Remaining(payload)) throw ParameterLengthMismatchException(key);
        auto parameter = std::make_shared<PelagonParameter>(streamCreator);
        parameter->KeyValue = key;
        parameter->Length = length;
        // An empty value leaves Data null, so operator[] answers as it does for an absent key;
        // ContainsKey tells the two apart.
        if (length > 0) parameter->Data = WrapBytes(streamCreator, payload.Read(length));
        parameters.push_back(std::move(parameter));
    }
    return parameters;
}

// ---------------------------------------------------------------- acknowledgements

KeyAcknowledge::KeyAcknowledge(IO::StreamBase& data) : KeyValue(data.ReadUInt16()), Status(data.ReadUInt16()) {}

// One value can acknowledge several keys. A value of 10 bytes gives two records, and its last 2
// bytes are ignored.
std::vector<KeyAcknowledge> KeyAcknowledge::Create(IO::StreamBase& data) {
    std::vector<KeyAcknowledge> records;
    while (data.HasData(4)) records.emplace_back(data);
    return records;
}

// Members are initialised in the order the struct declares them, so that order is also the wire
// order; moving a field in the struct would change which u16 it receives.
DeferredKeyAcknowledge::DeferredKeyAcknowledge(IO::StreamBase& data)
    : KeyValue(data.ReadUInt16()), PollKey(data.ReadUInt16()), MinWait(data.ReadUInt16()), MaxWait(data.ReadUInt16()) {}

// ---------------------------------------------------------------- local builders

PelagonSubKeyBuilder& PelagonSubKeyBuilder::AddEntry(uint16_t key, const ValueWriter& writer, uint16_t) {
    // Written to a separate array first, so that its real size is known and both checks run before
    // Data is touched. The length argument is not used.
    const auto value = WriteToArray(StreamCreator(), writer);
    if (key > 0xFF) throw ArgumentOutOfRangeException("key", "A sub-key above 255 does not fit its one-byte field.");
    if (value.size() > 0xFF)
        throw ArgumentOutOfRangeException("value", "A sub-key value above 255 bytes does not fit its length byte.");
    auto& data = *parameter_->Data;
    // Each call ends with a rewind, so the next one has to go back to the end or it would
    // overwrite the first entry.
    data.Seek(0, IO::SeekOrigin::End);
    data.WriteByte(static_cast<uint8_t>(key)).WriteByte(static_cast<uint8_t>(value.size())).Write(value);
    // Length covers all sub-key entries so far: values of 1 and 4 bytes give 3 + 6 = 9.
    parameter_->Length = static_cast<uint16_t>(data.BaseStream().Length());
    data.SeekToBeginning();
    return *this;
}

const IO::StreamFactory& PelagonParameterList::StreamCreator() const {
    // Static because a reference to it is returned and has to outlive the call.
    static const IO::StreamFactory littleEndian(&IO::LittleEndianStream::Create);
    return littleEndian;
}

std::shared_ptr<PelagonParameter> PelagonParameterList::NewLocal(uint16_t key) {
    auto parameter = std::make_shared<PelagonParameter>(StreamCreator());
    parameter->KeyValue = key;
    // Unlike a received empty entry, a local one has a stream even when nothing is written to it,
    // which is why HasData also looks at Length.
    parameter->Data = StreamCreator()(std::make_shared<IO::MemoryStream>());
    return parameter;
}

PelagonParameterList& PelagonParameterList::AddEntry(uint16_t key, const ValueWriter& writer, uint16_t) {
    auto parameter = NewLocal(key);
    parameter->KeyLength = 2;
    if (writer) writer(*parameter->Data);
    // The length is taken from what the writer produced; the length argument is ignored.
    parameter->Length = static_cast<uint16_t>(parameter->Data->BaseStream().Length());
    parameter->Data->SeekToBeginning();
    items_.push_back(std::move(parameter));
    return *this;
}

PelagonParameterList& PelagonParameterList::AddSubKey(uint16_t key,
                                                      const std::function<void(PelagonSubKeyBuilder&)>& action) {
    auto parameter = NewLocal(key);
    // The builder points at this parameter and updates its Length with each sub-key. The action
    // must not keep the builder beyond the call.
    PelagonSubKeyBuilder builder(*parameter);
    if (action) action(builder);
    parameter->Data->SeekToBeginning();
    items_.push_back(std::move(parameter));
    return *this;
}

// ---------------------------------------------------------------- lookups

std::shared_ptr<IO::StreamBase> PelagonParameterList::operator[](const PelagonKey& key) const {
    std::shared_ptr<PelagonParameter> found;
    for (const auto& parameter : items_) {
        if (parameter->KeyValue != key.Value()) continue;
        // A key sent twice has no one value.
        if (found) return nullptr;
        found = parameter;
    }
    if (!found || !found->Data) return nullptr;
    // Every lookup of the key returns this same stream, so the rewind also moves it for a holder
    // of an earlier result.
    found->Data->SeekToBeginning();
    return found->Data;
}

// True as well for a key that is repeated or has no value, where operator[] returns null.
bool PelagonParameterList::ContainsKey(uint16_t key) const {
    for (const auto& parameter : items_)
        if (parameter->KeyValue == key) return true;
    return false;
}

std::optional<KeyAcknowledge> PelagonParameterList::GetKeyAcknowledge(uint16_t key) {
    if (!keyAcknowledges_) {
        // Created before the scan, so that a list without acknowledgements also counts as indexed.
        // Entries added after the first call do not enter the index.
        keyAcknowledges_.emplace();
        for (const auto& parameter : items_) {
            if (parameter->KeyValue != PelagonCoreKey::KeyAcknowledge.Value() || !parameter->HasData()) continue;
            parameter->Data->SeekToBeginning();
            // Records from all matching entries are merged and a later one replaces an earlier one
            // for the same key: status 0 followed by status 5 yields 5.
            for (const auto& record : KeyAcknowledge::Create(*parameter->Data))
                keyAcknowledges_->insert_or_assign(record.KeyValue, record);
        }
    }
    const auto it = keyAcknowledges_->find(key);
    return it == keyAcknowledges_->end() ? std::nullopt : std::optional<KeyAcknowledge>(it->second);
}

std::optional<DeferredKeyAcknowledge> PelagonParameterList::GetDeferredKeyAcknowledge(uint16_t key) {
    if (!deferredAcknowledges_) {
        deferredAcknowledges_.emplace();
        for (const auto& parameter : items_) {
            if (parameter->KeyValue != PelagonCoreKey::DeferredAcknowledge.Value() || !parameter->HasData()) continue;
            const DeferredKeyAcknowledge record(*parameter->Data);
            // One record is taken per entry, where a KeyAcknowledge value may hold a run of them.
            // The last record for a key wins.
            deferredAcknowledges_->insert_or_assign(record.KeyValue, record);
        }
    }
    const auto it = deferredAcknowledges_->find(key);
    return it == deferredAcknowledges_->end() ? std::nullopt : std::optional<DeferredKeyAcknowledge>(it->second);
}

}  // namespace Varnok::Pelagon
