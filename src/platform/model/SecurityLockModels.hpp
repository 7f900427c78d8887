#pragma once
// List-shaped key values: the keys (SecurityLockedKeys 0x100C) and tables
// (SecurityLockedTables 0x100D) the device refuses to have written, and the
// meter identities it has seen (MeterIdTable 0x0204) with the active one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/model/IdentityModels.hpp"
#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Pelagon::Model {

class SecurityLockedKeysModel : public PelagonData {
public:
    static constexpr const PelagonExtendedKey& Key = PelagonExtendedKey::SecurityLockedKeys;
    PELAGON_MODEL_CONSTRUCTORS(SecurityLockedKeysModel)

    // Ascending, without 0x0000 and 0xFFFF; duplicates stay.
    std::vector<uint16_t> LockedKeys;

    bool IsLocked(const PelagonKey& key) const { return IsLocked(key.Value()); }
    bool IsLocked(uint16_t key) const;
    bool AreAlarmsLocked() const { return IsLocked(PelagonExtendedKey::AlarmDriverConfiguration); }
    bool DigitsFromEncoderLocked() const { return IsLocked(PelagonCoreKey::ThreeWireConfiguration); }

    // Every parameter of the key in packet order: the last one wins.
    void Process(const PacketPtr& packet) override { ProcessEveryParameter(packet); }
    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    // A parameter of another key leaves the model as it was.
    void ProcessParameter(const ParameterPtr& parameter) override;
};

class SecurityLockedTablesModel : public PelagonData {
public:
    static constexpr const PelagonExtendedKey& Key = PelagonExtendedKey::SecurityLockedTables;
    PELAGON_MODEL_CONSTRUCTORS(SecurityLockedTablesModel)

    // Ascending table ids without 0xFF; none until a value is decoded.
    std::optional<std::vector<uint8_t>> LockedTables;

    // None while LockedTables is; else whether it holds the display-screen table (5).
    std::optional<bool> AreScreensLocked() const;

    void Process(const PacketPtr& packet) override { ProcessEveryParameter(packet); }
    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

class MeterIdTableModel : public PelagonData {
public:
    static constexpr const PelagonExtendedKey& Key = PelagonExtendedKey::MeterIdTable;
    PELAGON_MODEL_CONSTRUCTORS(MeterIdTableModel)

    static constexpr std::size_t EntrySize = 19;

    struct MeterIdEntry {
        uint8_t DialCount = 0;
        uint8_t MFieldSize = 0;
        // The 16 bytes as ASCII, fill bytes included.
        std::string SerialNumber;
        uint8_t MeterTech = 0;
    };

    int16_t ActiveIndex = 0;
    std::vector<MeterIdEntry> MeterIdTable;

    // The field of the entry at ActiveIndex; none when it is not an index of MeterIdTable.
    std::optional<uint8_t> DialCount() const;
    std::optional<uint8_t> MFieldSize() const;
    std::optional<uint8_t> MeterTech() const;
    std::optional<std::string> SerialNumber() const;

    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    // The entries the value holds whole, at most ActiveIndex + 1 of them,
    // replace those of an earlier value.
    void ProcessParameter(const ParameterPtr& parameter) override;

private:
    const MeterIdEntry* Active() const;
};

}  // namespace Varnok::Pelagon::Model
