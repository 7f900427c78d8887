/*
 * Decodes binary identity values into typed fields and derives names, version texts and
 * comparisons from them. Each ProcessParameter here goes through Rewound, returns early when there
 * is no value, reads its fields in stream order and only then calls the PelagonData step. The
 * derived getters work from the current fields on each call, so VisitProperties shows a changed
 * field at once. Firmware versions come either from bytes or from text; both ways fill the same
 * three parts, which CompareTo and Version then use.
 */
#include "platform/model/IdentityModels.hpp"

#include <fmt/format.h>

#include "core/text/Ascii.hpp"
#include "core/devices/DeviceNames.hpp"

namespace Varnok::Pelagon::Model {

namespace {

// The parameter's value from its start, or null when it has none.
IO::StreamBase* Rewound(const PelagonData::ParameterPtr& parameter) {
    if (!parameter || !parameter->Data) return nullptr;
    // The seek moves the parameter's own stream although the parameter is const, so a value that
    // was read before decodes again from its first byte. The returned pointer is borrowed: the
    // parameter must outlive its use.
    parameter->Data->SeekToBeginning();
    return parameter->Data.get();
}

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (true) {
        const auto at = text.find(separator, start);
        // Empty pieces are kept: "1..2" split at '.' gives "1", "" and "2", and an empty text
        // gives one empty part, so the result never has zero parts.
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// An unsigned 16-bit decimal number (blanks around it allowed); 0 otherwise.
uint16_t ParseUInt16OrZero(const std::string& text) {
    std::string_view digits(text);
    while (!digits.empty() && Text::Ascii::IsSpace(digits.front())) digits.remove_prefix(1);
    while (!digits.empty() && Text::Ascii::IsSpace(digits.back())) digits.remove_suffix(1);
    // One plus sign is accepted after the blanks. A minus sign is no digit and gives 0, as does a
    // blank after the plus.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return 0;
    uint32_t value = 0;
    for (const char c : digits) {
        if (!Text::Ascii::IsDigit(c)) return 0;
        value = value * 10 + static_cast<uint32_t>(c - '0');
        // Checking after each digit keeps value at 65535 or less before the next step, and 65535 *
        // 10 + 9 = 655359 still fits in 32 bits. "65535" is kept, "65536" gives 0.
        if (value > 0xFFFF) return 0;
    }
    return static_cast<uint16_t>(value);
}

template <class T>
int32_t ComparePart(const std::optional<T>& a, const std::optional<T>& b) {
    // A part missing on either side decides nothing, so 0 tells the caller to go on to the next
    // part, not that both sides hold the same value.
    if (a && b && *a < *b) return -1;
    if (a && b && *a > *b) return 1;
    return 0;
}

// fmt prints the 8-bit parts as numbers, not as characters.
std::string PartText(const auto& part) { return part ? fmt::format("{}", *part) : std::string(); }

}  // namespace

// ---- ProductCodeModel ----

bool ProductCodeModel::IsTeskar() const {
    if (!ProductCode) return false;
    const auto c = *ProductCode;
    // The set includes the code of IsLte (0x0600) and that of IsRandel (0x0D00), so those devices
    // count here as well.
    return c == 0x0600 || c == 0x0601 || c == 0x0602 || c == 0x0603 || c == 0x0D00;
}

bool ProductCodeModel::IsKavloG2() const {
    return ProductCode && (*ProductCode == 0x0700 || *ProductCode == 0x0702 || *ProductCode == 0x0703);
}

bool ProductCodeModel::IsQuorinIntegral() const {
    return ProductCode && (*ProductCode == 0x0702 || *ProductCode == 0x0703);
}

std::optional<std::string> ProductCodeModel::DeviceName() const {
    // No code gives no name, while a code outside both sets gives "Unknown". The sets share no
    // value, so the order of the two tests does not matter; 0x0703 gets the KavloG2 name although
    // IsQuorinIntegral is true for it too.
    if (!ProductCode) return std::nullopt;
    if (IsTeskar()) return std::string(Ostrel::DeviceNames::TeskarEndpoint);
    if (IsKavloG2()) return std::string(Ostrel::DeviceNames::KavloG2);
    return std::string("Unknown");
}

void ProductCodeModel::ProcessParameter(const ParameterPtr& parameter) {
    auto* data = Rewound(parameter);
    // Without a value an earlier product code stays as it was and the base step is skipped.
    if (data == nullptr) return;
    ProductCode = data->ReadUInt32();
    PelagonData::ProcessParameter(parameter);
}

// Inherited properties come first, then the raw code, then what is derived from it. Visitors
// receive these strings as names, so renaming one changes what they see.
void ProductCodeModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("ProductCode", ToProperty(ProductCode));
    visit("IsTeskar", ToProperty(IsTeskar()));
    visit("IsLte", ToProperty(IsLte()));
    visit("IsRandel", ToProperty(IsRandel()));
    visit("IsKavloG2", ToProperty(IsKavloG2()));
    visit("IsQuorinIntegral", ToProperty(IsQuorinIntegral()));
    visit("DeviceName", ToProperty(DeviceName()));
}

// ---- DeviceIdModel ----

std::string DeviceIdModel::ToString() const { return SerialNumber ? fmt::format("{}", *SerialNumber) : ""; }

void DeviceIdModel::ProcessParameter(const ParameterPtr& parameter) {
    auto* data = Rewound(parameter);
    if (data == nullptr) return;
    SerialNumber = data->ReadUInt32();
    PelagonData::ProcessParameter(parameter);
}

void DeviceIdModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("SerialNumber", ToProperty(SerialNumber));
    visit("IsRandel", ToProperty(IsRandel()));
}

// ---- HardwareVersionModel ----

std::optional<std::string> HardwareVersionModel::MajorMinor() const {
    // The fields default to 0, so without this check a model that decoded nothing would report
    // "0-000".
    if (!IsValid()) return std::nullopt;
    return fmt::format("{}-{:03}", Major, Minor);
}

// The minor number is padded to three digits: 41807, 2 and 5 give "41807-002.5". Validity is not
// checked here, so a default model gives "0-000.0".
std::string HardwareVersionModel::Version() const { return fmt::format("{}-{:03}.{}", Major, Minor, Revision); }

void HardwareVersionModel::ProcessParameter(const ParameterPtr& parameter) {
    auto* data = Rewound(parameter);
    if (data == nullptr) return;
    // Each read moves the stream on, so the order and widths (32, 16 and 16 bits) must stay as
    // they are.
    Major = data->ReadUInt32();
    Minor = data->ReadUInt16();
    Revision = data->ReadUInt16();
    // MajorMinor depends on this flag, which is why it is set only after all three fields are
    // filled.
    SetIsValid(true);
    PelagonData::ProcessParameter(parameter);
}

void HardwareVersionModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("Major", ToProperty(Major));
    visit("Minor", ToProperty(Minor));
    visit("Revision", ToProperty(Revision));
    visit("MajorMinor", ToProperty(MajorMinor()));
    visit("Version", ToProperty(Version()));
    visit("IsTeskarKest", ToProperty(IsTeskarKest()));
    visit("IsTeskarKestEquiv", ToProperty(IsTeskarKestEquiv()));
    visit("IsTeskarKestR5", ToProperty(IsTeskarKestR5()));
    visit("IsTeskarKests", ToProperty(IsTeskarKests()));
    visit("IsTeskarPardex", ToProperty(IsTeskarPardex()));
    visit("IsTeskarVrea", ToProperty(IsTeskarVrea()));
    visit("IsTeskarVreaEquiv", ToProperty(IsTeskarVreaEquiv()));
    visit("IsTeskarVreas", ToProperty(IsTeskarVreas()));
    visit("IsTeskarVreb", ToProperty(IsTeskarVreb()));
    visit("IsTeskarVrec", ToProperty(IsTeskarVrec()));
    visit("IsTeskarVrem", ToProperty(IsTeskarVrem()));
}

// ---- HardwareVersionStringModel ----

std::vector<std::string> HardwareVersionStringModel::Parts() const {
    if (!FullVersionString) return {};
    return Split(*FullVersionString, '.');
}

std::optional<std::string> HardwareVersionStringModel::MajorMinor() const {
    const auto parts = Parts();
    // Exactly three parts are required and the first is left out of the result: "A.41807-002.5"
    // gives "41807-002".
    if (parts.size() != 3) return std::nullopt;
    return parts[1];
}

std::optional<std::string> HardwareVersionStringModel::MajorMinorRevision() const {
    const auto parts = Parts();
    if (parts.size() != 3) return std::nullopt;
    // Puts back the dot that Split removed, so the same text gives "41807-002.5".
    return parts[1] + "." + parts[2];
}

void HardwareVersionStringModel::ProcessParameter(const ParameterPtr& parameter) {
    auto* data = Rewound(parameter);
    if (data == nullptr) return;
    FullVersionString = data->ReadString();
    PelagonData::ProcessParameter(parameter);
}

void HardwareVersionStringModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("FullVersionString", ToProperty(FullVersionString));
    visit("MajorMinor", ToProperty(MajorMinor()));
    visit("MajorMinorRevision", ToProperty(MajorMinorRevision()));
    visit("IsTeskarKests", ToProperty(IsTeskarKests()));
    visit("IsTeskarVreas", ToProperty(IsTeskarVreas()));
}

// ---- FirmwareVersion ----

FirmwareVersion& FirmwareVersion::ProcessStream(IO::StreamBase& stream) {
    // Takes four bytes from the current position and does not seek, so a second call on the same
    // stream reads the version that follows. FirmwareVersionModel::ProcessParameter relies on
    // this.
    Major = stream.ReadByte();
    Minor = stream.ReadByte();
    Revision = stream.ReadUInt16();
    return *this;
}

FirmwareVersion& FirmwareVersion::Parse(const std::string& input) {
    std::string text = input;
    // With either name anywhere in the text, the second word is the version: "ARM 2.1.7" becomes
    // "2.1.7". Other texts are taken whole.
    if (text.find("ARM") != std::string::npos || text.find("ASIC") != std::string::npos) {
        const auto words = Split(text, ' ');
        // Without a second word there is no version: all parts stay 0.
        text = words.size() > 1 ? words[1] : std::string();
    }
    // Starting from 0 makes parts the text leaves out present rather than empty: "4.2" gives
    // 4.2.0.
    Major = 0;
    Minor = 0;
    Revision = 0;
    const auto parts = Split(text, '.');
    if (parts.size() >= 1 && parts.size() <= 3) {
        Major = static_cast<uint8_t>(ParseUInt16OrZero(parts[0]));
        if (parts.size() >= 2) Minor = static_cast<uint8_t>(ParseUInt16OrZero(parts[1]));
        if (parts.size() == 3) Revision = ParseUInt16OrZero(parts[2]);
    }
    return *this;
}

int32_t FirmwareVersion::CompareTo(const FirmwareVersion& other) const {
    // The first differing part decides, and parts compare as numbers: 1.9.0 is below 1.10.0
    // because 9 < 10.
    if (const auto c = ComparePart(Major, other.Major)) return c;
    if (const auto c = ComparePart(Minor, other.Minor)) return c;
    return ComparePart(Revision, other.Revision);
}

std::optional<std::string> FirmwareVersion::Version() const {
    // Major alone decides whether there is a version. A later part that is missing leaves its
    // place empty, so a lone Major of 3 gives "3..".
    if (!Major) return std::nullopt;
    return fmt::format("{}.{}.{}", PartText(Major), PartText(Minor), PartText(Revision));
}

// ---- FirmwareVersionModel ----

FirmwareVersionModel::FirmwareVersionModel(IO::StreamBase& stream) : PelagonData(Key) {
    // Reads on from the stream's current position and leaves AsicVersion empty. The assignment
    // copies the result before the temporary it refers to is gone.
    ArmVersion = FirmwareVersion().ProcessStream(stream);
}

FirmwareVersionModel::FirmwareVersionModel(const std::string& fwVer) : PelagonData(Key) {
    // Parse fills every part even for malformed text, so ArmVersion is set in any case, possibly
    // to 0.0.0.
    ArmVersion = FirmwareVersion().Parse(fwVer);
}

void FirmwareVersionModel::ProcessParameter(const ParameterPtr& parameter) {
    auto* data = Rewound(parameter);
    if (data == nullptr) return;
    ArmVersion = FirmwareVersion().ProcessStream(*data);
    const auto& stream = data->BaseStream();
    // The second version is optional. In an eight-byte value the first one ends at position 4, and
    // 8 - 4 - 2 = 2 is above 0, so AsicVersion is read; when it is not read, it keeps what it
    // held.
    if (stream.Length() - stream.Position() - 2 > 0) AsicVersion = FirmwareVersion().ProcessStream(*data);
    PelagonData::ProcessParameter(parameter);
}

void FirmwareVersionModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    // An absent version is passed on as an empty PropertyValue, so both names are visited either
    // way.
    const auto version = [](const std::optional<FirmwareVersion>& v) {
        return v ? ToProperty(v->Version()) : PropertyValue{};
    };
    visit("ArmVersion", version(ArmVersion));
    visit("AsicVersion", version(AsicVersion));
}

// ---- FirmwareVersionStringModel ----

std::optional<FirmwareVersion> FirmwareVersionStringModel::FirmwareVersion() const {
    if (!FullVersionString) return std::nullopt;
    // Blank text has to be caught before parsing, since Parse would turn it into 0.0.0 and hide
    // that there is no version.
    bool blank = true;
    for (const char c : *FullVersionString)
        if (!Text::Ascii::IsSpace(c)) blank = false;
    if (blank) return std::nullopt;
    // The qualified name is needed because inside this class FirmwareVersion means the method.
    return FirmwareVersionModel::FirmwareVersion().Parse(*FullVersionString);
}

void FirmwareVersionStringModel::ProcessParameter(const ParameterPtr& parameter) {
    auto* data = Rewound(parameter);
    if (data == nullptr) return;
    FullVersionString = data->ReadString();
    PelagonData::ProcessParameter(parameter);
}

void FirmwareVersionStringModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("FullVersionString", ToProperty(FullVersionString));
    // This calls the method, which parses the text anew each time, so the result is kept for both
    // uses below.
    const auto version = FirmwareVersion();
    visit("FirmwareVersion", version ? ToProperty(version->Version()) : PropertyValue{});
}

// ---- ModemImeiModel ----

void ModemImeiModel::ProcessParameter(const ParameterPtr& parameter) {
    auto* data = Rewound(parameter);
    if (data == nullptr) return;
    // The cache time precedes the text in the value; reading the string first would start at the
    // wrong bytes.
    CacheTime = data->ReadInt32();
    Imei = data->ReadString();
    PelagonData::ProcessParameter(parameter);
}

void ModemImeiModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("Imei", ToProperty(Imei));
    visit("CacheTime", ToProperty(CacheTime));
}

// ---- MeterIDStringPrimaryModel ----

void MeterIDStringPrimaryModel::ProcessParameter(const ParameterPtr& parameter) {
    auto* data = Rewound(parameter);
    if (data == nullptr) return;
    // An empty text still sets the field, and IsValid then reports false.
    SerialNumber = data->ReadString();
    PelagonData::ProcessParameter(parameter);
}

void MeterIDStringPrimaryModel::VisitProperties(const PropertyVisitor& visit) const {
    PelagonData::VisitProperties(visit);
    visit("SerialNumber", ToProperty(SerialNumber));
}

}  // namespace Varnok::Pelagon::Model
