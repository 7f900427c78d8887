/*
 * Decodes three list-shaped values into vectors and answers questions from them. The two lock
 * models filter fill values out, sort the rest and replace the earlier list, and their queries
 * search it. The meter table reads an index followed by fixed-size entries, and its getters go
 * through Active, which returns no entry when the index points outside the decoded ones.
 */
#include "platform/model/SecurityLockModels.hpp"

#include <algorithm>

#include "core/text/Encoding.hpp"

namespace Varnok::Pelagon::Model {

bool SecurityLockedKeysModel::IsLocked(uint16_t key) const {
    return std::find(LockedKeys.begin(), LockedKeys.end(), key) != LockedKeys.end();
}

void SecurityLockedKeysModel::ProcessParameter(const ParameterPtr& parameter) {
    // Another key must not replace the list, since its bytes would be read as locked keys.
    if (!parameter || parameter->KeyValue != Key.Value()) return;
    std::vector<uint16_t> keys;
    if (parameter->HasData()) {
        parameter->Data->SeekToBeginning();
        // Two bytes make one key, so a length of 5 gives two keys and the odd last byte is not
        // read.
        for (int i = 0; i < parameter->Length / 2; ++i) {
            const uint16_t key = parameter->Data->ReadUInt16();
            if (key != 0x0000 && key != 0xFFFF) keys.push_back(key);
        }
    }
    std::stable_sort(keys.begin(), keys.end());
    // Replaced only after the whole value is read, so a read that throws leaves the earlier list
    // intact. A value without data empties it.
    LockedKeys = std::move(keys);
    PelagonData::ProcessParameter(parameter);
}

void SecurityLockedKeysModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("AreAlarmsLocked", ToProperty(AreAlarmsLocked()));
    visit("DigitsFromEncoderLocked", ToProperty(DigitsFromEncoderLocked()));
}

std::optional<bool> SecurityLockedTablesModel::AreScreensLocked() const {
    // No decoded value means unknown, which differs from a decoded list without table 5, which
    // gives false.
    if (!LockedTables) return std::nullopt;
    return std::find(LockedTables->begin(), LockedTables->end(), uint8_t{5}) != LockedTables->end();
}

void SecurityLockedTablesModel::ProcessParameter(const ParameterPtr& parameter) {
    if (!parameter || parameter->KeyValue != Key.Value()) return;
    std::vector<uint8_t> tables;
    if (parameter->HasData()) {
        parameter->Data->SeekToBeginning();
        for (int i = 0; i < parameter->Length; ++i) {
            const uint8_t table = parameter->Data->ReadByte();
            // Only 0xFF is fill here; unlike in the key list, 0 is kept as a table id.
            if (table != 0xFF) tables.push_back(table);
        }
    }
    std::stable_sort(tables.begin(), tables.end());
    // Assigned even when no table remains, so that an empty value reads as nothing locked and not
    // as unknown.
    LockedTables = std::move(tables);
    PelagonData::ProcessParameter(parameter);
}

void SecurityLockedTablesModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("AreScreensLocked", ToProperty(AreScreensLocked()));
}

void MeterIdTableModel::ProcessParameter(const ParameterPtr& parameter) {
    if (!parameter) return;
    PelagonData::ProcessParameter(parameter);
    // Cleared before the data check, so that an empty value also drops the entries of an earlier
    // one.
    MeterIdTable.clear();
    if (!parameter->HasData()) {
        // An empty value reads as all fill: -1, no entries.
        ActiveIndex = -1;
        return;
    }
    auto& data = *parameter->Data;
    ActiveIndex = data.ReadInt16();
    // The index takes two bytes and each entry 19: a length of 45 leaves 43, so two whole entries
    // and 5 unread bytes. The test for less than 2 keeps the unsigned subtraction from wrapping.
    const std::size_t whole = parameter->Length < 2 ? 0 : (parameter->Length - 2u) / EntrySize;
    // Index 0 reads one entry even if more follow. Index 4 with two whole entries reads both, and
    // Active then finds none.
    const std::size_t count =
        ActiveIndex < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(ActiveIndex) + 1u, whole);
    for (std::size_t i = 0; i < count; ++i) {
        MeterIdEntry entry;
        // The reads follow the entry layout, 1 + 1 + 16 + 1 = EntrySize bytes; a changed field
        // must change that constant too.
        entry.DialCount = data.ReadByte();
        entry.MFieldSize = data.ReadByte();
        const auto serial = data.Read(16);
        entry.SerialNumber = Text::Encoding::ASCII().GetString(serial);
        entry.MeterTech = data.ReadByte();
        MeterIdTable.push_back(std::move(entry));
    }
    // Rewound so that a later reader of the same parameter starts at the index again.
    data.SeekToBeginning();
}

const MeterIdTableModel::MeterIdEntry* MeterIdTableModel::Active() const {
    // The sign is tested before the cast, which would turn a negative index into a huge one. The
    // returned pointer is valid only until MeterIdTable changes.
    if (ActiveIndex < 0 || static_cast<std::size_t>(ActiveIndex) >= MeterIdTable.size()) return nullptr;
    return &MeterIdTable[static_cast<std::size_t>(ActiveIndex)];
}

std::optional<uint8_t> MeterIdTableModel::DialCount() const {
    const auto* entry = Active();
    return entry ? std::optional<uint8_t>(entry->DialCount) : std::nullopt;
}

std::optional<uint8_t> MeterIdTableModel::MFieldSize() const {
    const auto* entry = Active();
    return entry ? std::optional<uint8_t>(entry->MFieldSize) : std::nullopt;
}

std::optional<uint8_t> MeterIdTableModel::MeterTech() const {
    const auto* entry = Active();
    return entry ? std::optional<uint8_t>(entry->MeterTech) : std::nullopt;
}

std::optional<std::string> MeterIdTableModel::SerialNumber() const {
    const auto* entry = Active();
    return entry ? std::optional<std::string>(entry->SerialNumber) : std::nullopt;
}

void MeterIdTableModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("ActiveIndex", ToProperty(ActiveIndex));
    visit("DialCount", ToProperty(DialCount()));
    visit("MFieldSize", ToProperty(MFieldSize()));
    visit("MeterTech", ToProperty(MeterTech()));
    visit("SerialNumber", ToProperty(SerialNumber()));
}

}  // namespace Varnok::Pelagon::Model
