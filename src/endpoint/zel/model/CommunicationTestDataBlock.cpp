/*
 * Decodes one test record and settles, while the raw values are at hand, whether the test filled
 * it.
 */
#include "endpoint/zel/model/CommunicationTestDataBlock.hpp"

#include "core/DateTimeExtensions.hpp"
#include "core/io/LittleEndianStream.hpp"

namespace Varnok::Communication::Teskar::Zel::Model {

CommunicationTestDataBlock::CommunicationTestDataBlock(IO::Stream& stream) {
    IO::LittleEndianStream reader(stream);
    const std::uint32_t time = reader.ReadUInt32();
    BlockDateTime = DateTimeExtensions::FromVarnokTime(time);
    Channel = reader.ReadByte();
    GwRSSI = reader.ReadByte();
    EndpointRSSI = reader.ReadByte();
    // Compares the raw time, not the converted date, with its marker; one marker in the four
    // fields is enough to leave the record incomplete.
    Complete = time != 0xFFFFFFFF && Channel != 0xFF && GwRSSI != 0xFF && EndpointRSSI != 0xFF;
}

}  // namespace Varnok::Communication::Teskar::Zel::Model
