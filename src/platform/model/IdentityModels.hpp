/*
 * Gives each identity value its own PelagonData subclass with a Key, shared constructors and
 * public fields that stay empty or zero until something fills them. Data from a packet or
 * parameter reaches the fields through the overridden ProcessParameter, while the constructors
 * that take a stream or a plain value set a field directly. The last two models keep the inherited
 * Process; the others read one matching entry. Tests and texts are computed from the fields, so
 * assigning a field changes their answers. FirmwareVersion is the value type common to the binary
 * and the text firmware model.
 */
#pragma once
// The models that tell which device answered and what it runs: product code,
// device id, hardware and firmware versions, modem IMEI and meter id.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/io/StreamBase.hpp"
#include "platform/model/PelagonData.hpp"
#include "platform/protocol/PelagonKeys.hpp"

namespace Varnok::Pelagon::Model {

// The three constructors every model offers; Process reads the first entry with the key.
#define PELAGON_MODEL_CONSTRUCTORS(M)                                                 \
    M() : PelagonData(Key) {}                                                         \
    explicit M(const PacketPtr& packet) : PelagonData(Key) { ConstructFrom(packet); } \
    explicit M(const ParameterPtr& parameter) : PelagonData(Key) { ConstructFrom(parameter); }

class ProductCodeModel : public PelagonData {
public:
    // A reference to the key object, not a copy. The constructor macro passes the name Key to
    // PelagonData, so a model that uses the macro must declare it.
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::ProductCode;
    // ConstructFrom is called in the constructor body, after the fields have their initial values.
    // Called from the base constructor, its results would be overwritten by that initialization.
    PELAGON_MODEL_CONSTRUCTORS(ProductCodeModel)
    explicit ProductCodeModel(uint32_t productCode) : PelagonData(Key), ProductCode(productCode) {}
    // Reads 32 bits from the stream's current position, without a rewind, and does not go through
    // ProcessParameter.
    explicit ProductCodeModel(IO::StreamBase& stream) : PelagonData(Key), ProductCode(stream.ReadUInt32()) {}

    std::optional<uint32_t> ProductCode;

    bool IsTeskar() const;
    // An empty optional never equals a value, so a missing code gives false without a separate
    // check.
    bool IsLte() const { return ProductCode == 0x0600u; }
    bool IsRandel() const { return ProductCode == 0x0D00u; }
    bool IsKavloG2() const;
    bool IsQuorinIntegral() const;
    std::optional<std::string> DeviceName() const;

    void Process(const PacketPtr& packet) override { ProcessFirstParameter(packet); }
    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

class DeviceIdModel : public PelagonData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::DeviceID;
    PELAGON_MODEL_CONSTRUCTORS(DeviceIdModel)
    explicit DeviceIdModel(IO::StreamBase& stream) : PelagonData(Key), SerialNumber(stream.ReadUInt32()) {}

    std::optional<uint32_t> SerialNumber;

    // Validity follows the field itself, so a model built from a stream is valid too, although
    // ProcessParameter never ran.
    bool IsValid() const override { return SerialNumber.has_value(); }
    // The upper bound is excluded: 69999999 counts and 70000000 does not. A missing serial number
    // gives false.
    bool IsRandel() const { return SerialNumber && *SerialNumber >= 60000000u && *SerialNumber < 70000000u; }
    // The serial number in decimal; empty when absent.
    std::string ToString() const;

    void Process(const PacketPtr& packet) override { ProcessFirstParameter(packet); }
    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

class HardwareVersionModel : public PelagonData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::HardwareVersion;
    PELAGON_MODEL_CONSTRUCTORS(HardwareVersionModel)

    uint32_t Major = 0;
    uint16_t Minor = 0;
    // Shown in Version but ignored by the Is... tests, which look at Major and Minor only.
    uint16_t Revision = 0;

    // Empty until the model is valid, whereas Version always returns a text.
    std::optional<std::string> MajorMinor() const;
    std::string Version() const;
    std::string ToString() const { return Version(); }

    bool IsTeskarKest() const { return Is(41807, 1); }
    bool IsTeskarKestEquiv() const { return Is(41852, 1); }
    bool IsTeskarKestR5() const { return Is(41866, 1); }
    bool IsTeskarKests() const { return Is(41807, 2); }
    // The union of the four Kest tests above. The pairs are listed one by one because not every
    // mix counts: 41852 with 2 is not included.
    bool IsTeskarPardex() const { return Is(41807, 1) || Is(41807, 2) || Is(41852, 1) || Is(41866, 1); }
    bool IsTeskarVrea() const { return Is(41807, 3); }
    bool IsTeskarVreaEquiv() const { return Is(41852, 3); }
    bool IsTeskarVreas() const { return Is(41807, 4); }
    bool IsTeskarVreb() const { return Is(41839, 3); }
    bool IsTeskarVrec() const { return Is(41807, 5); }
    // Minor 6 counts under two part numbers here, while IsTeskarVrea and IsTeskarVreaEquiv keep
    // theirs apart for minor 3.
    bool IsTeskarVrem() const { return Is(41807, 6) || Is(41852, 6); }

    void Process(const PacketPtr& packet) override { ProcessFirstParameter(packet); }
    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;

private:
    // Both numbers must match exactly. A default model holds 0 and 0 and so matches none of the
    // pairs above.
    bool Is(uint32_t partNumber, uint16_t dashNumber) const { return Major == partNumber && Minor == dashNumber; }
};

class HardwareVersionStringModel : public PelagonData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::HardwareVersionString;
    PELAGON_MODEL_CONSTRUCTORS(HardwareVersionStringModel)

    std::optional<std::string> FullVersionString;

    // The pieces between dots, empty ones included; no text gives an empty vector.
    std::vector<std::string> Parts() const;
    std::optional<std::string> MajorMinor() const;
    std::optional<std::string> MajorMinorRevision() const;
    // Compares text, so the zero padding counts: "41807-2" would not match. A text without exactly
    // three parts gives an empty MajorMinor and therefore false.
    bool IsTeskarKests() const { return MajorMinor() == "41807-002"; }
    bool IsTeskarVreas() const { return MajorMinor() == "41807-004"; }

    void Process(const PacketPtr& packet) override { ProcessFirstParameter(packet); }
    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

class FirmwareVersionModel : public PelagonData {
public:
    class FirmwareVersion {
    public:
        // Empty means that nothing was read or parsed, which differs from a version of 0. Version
        // needs at least this part.
        std::optional<uint8_t> Major;
        std::optional<uint8_t> Minor;
        std::optional<uint16_t> Revision;

        // Overwrites all three parts and returns the object itself, so a call can be chained on a
        // temporary whose result is then copied.
        FirmwareVersion& ProcessStream(IO::StreamBase& stream);
        // Badly formed numbers become 0; a part count other than 1 to 3 gives 0.0.0.
        FirmwareVersion& Parse(const std::string& text);
        // Negative, zero or positive, by Major, then Minor, then Revision. A part missing on
        // either side is passed over.
        int32_t CompareTo(const FirmwareVersion& other) const;
        std::optional<std::string> Version() const;

        // All six operators rest on CompareTo, so they agree with one another. Equality therefore
        // means that no part present on both sides differs; a default object, which has no parts,
        // equals any other.
        friend bool operator==(const FirmwareVersion& a, const FirmwareVersion& b) { return a.CompareTo(b) == 0; }
        friend bool operator!=(const FirmwareVersion& a, const FirmwareVersion& b) { return a.CompareTo(b) != 0; }
        friend bool operator<(const FirmwareVersion& a, const FirmwareVersion& b) { return a.CompareTo(b) < 0; }
        friend bool operator>(const FirmwareVersion& a, const FirmwareVersion& b) { return a.CompareTo(b) > 0; }
        friend bool operator<=(const FirmwareVersion& a, const FirmwareVersion& b) { return a.CompareTo(b) <= 0; }
        friend bool operator>=(const FirmwareVersion& a, const FirmwareVersion& b) { return a.CompareTo(b) >= 0; }
    };

    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::FirmwareVersion;
    PELAGON_MODEL_CONSTRUCTORS(FirmwareVersionModel)
    explicit FirmwareVersionModel(IO::StreamBase& stream);
    // Takes version text such as "1.4.12" and fills ArmVersion only.
    explicit FirmwareVersionModel(const std::string& fwVer);

    std::optional<FirmwareVersion> ArmVersion;
    // Filled only from a parameter whose value goes on after the first version.
    std::optional<FirmwareVersion> AsicVersion;

    void Process(const PacketPtr& packet) override { ProcessFirstParameter(packet); }
    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

using FirmwareVersion = FirmwareVersionModel::FirmwareVersion;

class FirmwareVersionStringModel : public PelagonData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::FirmwareVersionString;
    PELAGON_MODEL_CONSTRUCTORS(FirmwareVersionStringModel)
    explicit FirmwareVersionStringModel(std::string fwVersion)
        : PelagonData(Key), FullVersionString(std::move(fwVersion)) {}

    // The text as received; it is parsed when FirmwareVersion() is called, not when it is stored.
    std::optional<std::string> FullVersionString;
    // Empty for missing or blank text. The return type is qualified because the method has the
    // same name as the type.
    std::optional<FirmwareVersionModel::FirmwareVersion> FirmwareVersion() const;

    void Process(const PacketPtr& packet) override { ProcessFirstParameter(packet); }
    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

class ModemImeiModel : public PelagonData {
public:
    // This key is a PelagonExtendedKey, unlike the PelagonCoreKey of the other models here.
    static constexpr const PelagonExtendedKey& Key = PelagonExtendedKey::ModemIMEI;
    PELAGON_MODEL_CONSTRUCTORS(ModemImeiModel)

    std::optional<std::string> Imei;
    int32_t CacheTime = 0;

    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

class MeterIDStringPrimaryModel : public PelagonData {
public:
    static constexpr const PelagonCoreKey& Key = PelagonCoreKey::MeterIDStringPrimary;
    PELAGON_MODEL_CONSTRUCTORS(MeterIDStringPrimaryModel)

    std::optional<std::string> SerialNumber;
    // A decoded but empty text is not valid: the field then has a value, yet it names no meter.
    bool IsValid() const override { return SerialNumber && !SerialNumber->empty(); }

    void VisitProperties(const PropertyVisitor& visit) const override;

protected:
    void ProcessParameter(const ParameterPtr& parameter) override;
};

}  // namespace Varnok::Pelagon::Model
