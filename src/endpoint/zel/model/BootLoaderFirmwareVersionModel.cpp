#include "endpoint/zel/model/BootLoaderFirmwareVersionModel.hpp"

#include "core/io/LittleEndianStream.hpp"
#include "core/text/CompositeFormat.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

BootLoaderFirmwareVersionModel::BootLoaderFirmwareVersionModel(IO::Stream& stream) {
    IO::LittleEndianStream reader(stream);
    Major = reader.ReadByte();
    Minor = reader.ReadByte();
    FirmwareType = reader.ReadByte();
}

std::string BootLoaderFirmwareVersionModel::ToString() const {
    return Text::Format("{0}.{1}-{2}", Major, Minor, FirmwareType);
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
