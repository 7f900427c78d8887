/*
 * Turns the bytes of one firmware file into a BootloaderFile: named header values, a Revision for
 * ordering and a stream over the image body. Both parsers read the header in file order through a
 * little-endian reader, so each read, even one whose result is dropped, moves the next field into
 * place. The type under which a value is set matters, since the loader must ask for it with
 * exactly that type. Format errors are thrown, and the loader turns them into a warning for that
 * one entry.
 */
#include "endpoint/firmware/BootloaderFileParsers.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "core/text/Ascii.hpp"
#include "endpoint/firmware/FirmwareVersionText.hpp"

namespace Varnok::Communication::Teskar::Firmware {

namespace {

// The first line containing "Firmware Type" decides. "Firmware Type: gas" gives Gas, as case is
// ignored. A line with no colon, a second colon or no name gives no hardware, so the image still
// loads but the legacy search passes over it. A name outside the enum throws instead, and the
// image is rejected.
std::optional<HardwareType> HardwareTypeOf(std::string_view headerText) {
    while (!headerText.empty()) {
        const auto end = headerText.find('\n');
        const auto line = headerText.substr(0, end);
        if (line.find("Firmware Type") != std::string_view::npos) {
            const auto colon = line.find(':');
            if (colon == std::string_view::npos || line.find(':', colon + 1) != std::string_view::npos)
                return std::nullopt;
            const auto name = Text::Ascii::TrimSpace(line.substr(colon + 1));
            if (name.empty()) return std::nullopt;
            for (const auto& entry : EnumNames<HardwareType>::Entries)
                if (Text::Ascii::EqualsIgnoreCase(entry.Name, name)) return entry.Value;
            throw FormatException(fmt::format("Unknown firmware type \"{}\"", std::string(name)));
        }
        if (end == std::string_view::npos) break;
        headerText.remove_prefix(end + 1);
    }
    return std::nullopt;
}

}  // namespace

std::unique_ptr<BootloaderFile> GwbinBootloaderFileParser::Parse(std::span<const std::uint8_t> file) {
    if (file.size() < HeaderLength) throw FormatException("The gwbin file ends inside its header");
    auto result = std::make_unique<BootloaderFile>();
    const std::string text(reinterpret_cast<const char*>(file.data()), HeaderTextLength);
    // The text ends at the first NUL; without one, all 244 bytes are kept.
    const std::string headerText = text.substr(0, text.find('\0'));
    result->Set("HeaderText", headerText);
    if (const auto hardware = HardwareTypeOf(headerText)) result->Set("HardwareType", *hardware);

    // The binary part is 26 bytes, 270 - 244, and the reads below use exactly that: three 4-byte
    // values, two 2-byte values, a 4-byte value, two single bytes and a last 4-byte value.
    IO::MemoryStream header(file.subspan(HeaderTextLength, HeaderLength - HeaderTextLength), false);
    IO::LittleEndianStream reader(header);
    result->Set("DataBlocksize", reader.ReadUInt32());
    result->Set("StartingAddress", reader.ReadUInt32());
    result->Set("UpperAddressLimit", reader.ReadUInt32());
    // Read only to step over two bytes; without it ByteCount and all later fields would shift.
    reader.ReadUInt16();
    const auto byteCount = result->Set("ByteCount", reader.ReadUInt16());
    result->Set("Password", reader.ReadUInt32());
    const auto major = result->Set("MajorVersion", reader.ReadByte());
    const auto minor = result->Set("MinorVersion", reader.ReadByte());
    // The minor version forms the high byte: version 2.13 gives 13 * 256 + 2 = 3330.
    result->Set("RawVersion", static_cast<std::uint16_t>(minor * 256 + major));
    result->Set("CheckSum", reader.ReadUInt32());
    result->Revision = minor;

    // Exactly ByteCount image bytes: what follows them is no part of the image.
    const auto image = file.subspan(HeaderLength);
    if (image.size() < byteCount)
        throw FormatException(fmt::format("The gwbin image holds {} of its {} bytes", image.size(), byteCount));
    result->Data = std::make_shared<IO::MemoryStream>(image.first(byteCount), false);
    result->Type = BootloaderFileType::Gwbin;
    return result;
}

std::unique_ptr<BootloaderFile> FwbinBootloaderFileParser::Parse(std::span<const std::uint8_t> file) {
    IO::MemoryStream stream(file, false);
    IO::LittleEndianStream reader(stream);
    auto result = std::make_unique<BootloaderFile>();
    if (!reader.HasData(4)) throw FormatException("The fwbin file ends inside its header");
    result->Set("ProductCode", reader.ReadUInt32());
    // The search starts after the 4-byte product code and makes sure that a terminator exists
    // before ReadString relies on it.
    const auto terminator = std::find(file.begin() + 4, file.end(), std::uint8_t{0});
    if (terminator == file.end()) throw FormatException("The fwbin version text has no end");
    const auto version = result->Set("FirmwareVersion", reader.ReadString());
    if (!reader.HasData(4 + 4 + 16)) throw FormatException("The fwbin file ends inside its header");
    // Steps over four bytes between the version text and the CRC; they are counted in the 24 bytes
    // checked above.
    reader.ReadUInt32();
    result->Set("CRC", reader.ReadUInt32());
    ImageHash hash{};
    reader.Read(hash, 0, static_cast<std::int32_t>(hash.size()));
    result->Set("Hash", hash);
    const auto numbers = FirmwareVersionText::Parse(version);
    // Revision is signed, so a last number above INT32_MAX is refused. back() is valid because
    // Parse returns at least one number whenever it succeeds.
    if (!numbers || numbers->back() > static_cast<std::uint32_t>(INT32_MAX))
        throw FormatException(fmt::format("The fwbin version \"{}\" is not a version", version));
    result->Revision = static_cast<std::int32_t>(numbers->back());
    // The header length varies with the version text, so the image starts where the reader
    // stopped: "V1.2.10" puts it at 4 + 8 + 24 = 36.
    result->Data = std::make_shared<IO::MemoryStream>(file.subspan(static_cast<std::size_t>(stream.Position())), false);
    result->Type = BootloaderFileType::Fwbin;
    return result;
}

}  // namespace Varnok::Communication::Teskar::Firmware
