/*
 * Decodes a three-byte version record and prints it in decimal. The bytes 02 0D 01 give "2.13-1",
 * since fmt formats a uint8_t as a number and not as a character.
 */
#include "endpoint/zel/model/BootLoaderFirmwareVersionModel.hpp"

#include <fmt/format.h>

#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

BootLoaderFirmwareVersionModel::BootLoaderFirmwareVersionModel(IO::Stream& stream) {
    IO::LittleEndianStream reader(stream);
    Major = reader.ReadByte();
    Minor = reader.ReadByte();
    FirmwareType = reader.ReadByte();
}

std::string BootLoaderFirmwareVersionModel::ToString() const {
    return fmt::format("{}.{}-{}", Major, Minor, FirmwareType);
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
