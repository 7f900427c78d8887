/*
 * Reads and writes the three version bytes and sorts endpoints into Zel and wM-Bus. The type alone
 * does not decide this: MBus868Radio serves both, and the release number tells them apart.
 */
#include "endpoint/zel/model/FirmwareVersion.hpp"

#include "core/io/LittleEndianStream.hpp"
#include "core/io/MemoryStream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

FirmwareVersion::FirmwareVersion(IO::Stream& stream) {
    IO::LittleEndianStream reader(stream);
    Major = reader.ReadByte();
    Minor = reader.ReadByte();
    Type = static_cast<FirmwareType>(reader.ReadByte());
}

FirmwareVersion::FirmwareVersion(std::span<const std::uint8_t> data) {
    IO::MemoryStream stream(data, false);
    *this = FirmwareVersion(stream);
}

// Has a meaning only together with the type MBus868Radio, which the callers test.
bool FirmwareVersion::IsZelRadioRelease() const { return Major == 2 && (Minor == 12 || Minor == 13); }

bool FirmwareVersion::IsTeskarZel() const {
    return Type == FirmwareType::TeskarMox || (Type == FirmwareType::MBus868Radio && IsZelRadioRelease());
}

// With type MBus868Radio, 2.13 is Zel and 2.14 is wM-Bus. Other types but TeskarMox are neither.
bool FirmwareVersion::IsTeskarWMBus() const { return Type == FirmwareType::MBus868Radio && !IsZelRadioRelease(); }

std::vector<std::uint8_t> FirmwareVersion::ToArray() const { return {Major, Minor, static_cast<std::uint8_t>(Type)}; }

std::string FirmwareVersion::ToString() const { return std::to_string(Major) + "." + std::to_string(Minor); }

}  // namespace Varnok::Communication::Teskar::Zel::Model
