/*
 * Converts the 20-byte identity record to and from memory and lists it as JSON. The constructor
 * keeps the raw serial number bytes and all eight manufacturing number bytes beside the public
 * fields. WriteTo draws on both, so an edit to one field leaves the bits that the public fields do
 * not show as they were read.
 */
#include "transport/register/ManufacturingInformation.hpp"

#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"
#include "transport/register/LittleEndianBCD.hpp"

namespace Varnok::Communication::LCDRegister::Model {

namespace {

constexpr std::int32_t SerialDigits = 9;

std::uint64_t ParseSerialNumber(const std::optional<std::string>& text) {
    if (!text) return 0;
    std::uint64_t value = 0;
    // Leading zeros are harmless, as the value is limited and not the length. Checking after each
    // digit also stops long text before the sum can overflow.
    for (char c : *text) {
        if (c < '0' || c > '9') throw FormatException();
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 999'999'999ULL) {
            throw ArgumentOutOfRangeException("SerialNumber", "SerialNumber has more than 9 digits.");
        }
    }
    return value;
}

}  // namespace

ManufacturingInformation::ManufacturingInformation(IO::StreamBase& stream) {
    const std::uint8_t first = stream.ReadByte();
    // One byte holds two fields: 0x03 gives Locked true and EncoderType 2.
    Locked = (first & 0x01) != 0;
    EncoderType = static_cast<LCD420EncoderTypes>(first & 0xFE);
    serialNumberRead_ = detail::ReadSerialNumberBytes(stream, SerialDigits);
    SerialNumber = serialNumberRead_->Text;
    manufacturingNumberWire_ = stream.ReadUInt64();
    ManufacturingWeek = stream.ReadByte();
    ManufacturingYear = stream.ReadByte();
    LifeTimer = stream.ReadUInt16();
    ProductVersion = stream.ReadByte();
    AlarmDays = stream.ReadByte();
}

void ManufacturingInformation::SetManufacturingNumber(std::uint64_t value) {
    // The value is given in place, not shifted down: the lowest number that can be set is
    // 0x1000000.
    if ((value & ~ManufacturingNumberBits) != 0) {
        throw ArgumentOutOfRangeException("ManufacturingNumber", "ManufacturingNumber may only use bits 24 to 47.");
    }
    manufacturingNumberWire_ = (manufacturingNumberWire_ & ~ManufacturingNumberBits) | value;
}

void ManufacturingInformation::WriteTo(IO::StreamBase& stream) const {
    // A serial number read with nibbles above 9 contains letters and can only be written through
    // this match; the same text in a fresh record fails to parse.
    const bool serialAsRead = serialNumberRead_ && SerialNumber == serialNumberRead_->Text;
    // Parsed ahead of the first write so that a failure leaves the stream untouched.
    const std::uint64_t serial = serialAsRead ? 0 : ParseSerialNumber(SerialNumber);
    // Bit 0 belongs to Locked alone, whatever EncoderType holds.
    stream.WriteByte(static_cast<std::uint8_t>((static_cast<std::uint8_t>(EncoderType) & 0xFE) | (Locked ? 1 : 0)));
    if (serialAsRead) {
        stream.Write(serialNumberRead_->Bytes);
    } else {
        // The unchecked writer is enough here because ParseSerialNumber has limited the value to
        // nine digits.
        WriteLittleEndianBCD(stream, serial, SerialDigits);
    }
    stream.WriteUInt64(manufacturingNumberWire_);
    stream.WriteByte(ManufacturingWeek);
    stream.WriteByte(ManufacturingYear);
    stream.WriteUInt16(LifeTimer);
    stream.WriteByte(ProductVersion);
    stream.WriteByte(AlarmDays);
}

nlohmann::ordered_json ManufacturingInformation::ToJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // An encoder type without a name appears as its number.
    if (auto name = Name(EncoderType)) {
        json["EncoderType"] = std::string(*name);
    } else {
        json["EncoderType"] = static_cast<unsigned>(EncoderType);
    }
    // An absent serial number becomes null, while one that read as all zeros is the empty text.
    json["SerialNumber"] = SerialNumber ? nlohmann::ordered_json(*SerialNumber) : nlohmann::ordered_json(nullptr);
    json["Locked"] = Locked;
    json["ManufacturingNumber"] = ManufacturingNumber();
    json["ManufacturingWeek"] = ManufacturingWeek;
    json["ManufacturingYear"] = ManufacturingYear;
    json["LifeTimer"] = LifeTimer;
    json["Version"] = Version;
    json["ProductVersion"] = ProductVersion;
    json["AlarmDays"] = AlarmDays;
    return json;
}

}  // namespace Varnok::Communication::LCDRegister::Model
