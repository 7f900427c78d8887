// An extended infrared reply from a cellular endpoint, cut by the frame codec
// and read by every cellular record: each read ends in a value or a clear
// error, and a decoded extended status formats back to the bytes it came from.
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "core/Exceptions.hpp"
#include "core/io/LittleEndianStream.hpp"
#include "endpoint/cellular/CellularExtendedStatus.hpp"
#include "endpoint/cellular/CellularRecords.hpp"
#include "endpoint/cellular/CellularReplyStream.hpp"
#include "endpoint/cellular/TeskarCellularProfileRead.hpp"
#include "transport/frames/IRFrames.hpp"

namespace {

using namespace Varnok::Communication::Teskar::Cellular;

template <class Read>
void Try(const std::vector<std::uint8_t>& body, Read read) {
    auto stream = std::make_shared<CellularReplyStream>(body);
    Varnok::IO::LittleEndianStream reader(stream);
    try {
        read(reader);
    } catch (const Varnok::Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Codec = Varnok::Communication::Frames::ExtendedIRCodec;
    const auto decoded = Codec::Decode(0x4B, std::span<const std::uint8_t>(data, size));
    const auto* frame = std::get_if<Varnok::Communication::Frames::ExtendedIRFrame>(&decoded);
    if (frame == nullptr) return 0;
    const std::vector<std::uint8_t> body(frame->Body.begin(), frame->Body.end());
    Try(body, [](auto& r) { BatteryInfo{r}; });
    Try(body, [](auto& r) { BootloadCommandResponse{r}; });
    Try(body, [](auto& r) { TransmitTimings{r}; });
    Try(body, [](auto& r) { EncoderConfiguration{r}; });
    Try(body, [](auto& r) { ModemHostConfiguration{r}; });
    Try(body, [](auto& r) {
        int count = r.ReadByte();
        while (count-- > 0 && r.HasData(static_cast<std::int32_t>(TeskarCellularProfileRead::RecordLength)))
            TeskarCellularProfileRead read(r.BaseStream());
    });
    try {
        CellularExtendedStatus status(body);
        const auto before = status.RawData;
        status.Format();
        if (status.RawData != before) __builtin_trap();
        (void)status.GetIndicators();
    } catch (const Varnok::Exception&) {
    }
    return 0;
}
