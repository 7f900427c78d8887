// Device replies are outside input: bytes -> frame -> parameters -> sub-keys
// must end in an answer or a clear error. The codec and the frame object must
// agree, and a valid frame must re-encode to the bytes it came from. As a
// stream, the serial session's scanner cuts the same frames from it however
// the reads split it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "SplitScan.hpp"
#include "core/Exceptions.hpp"
#include "platform/protocol/PelagonFrameCodec.hpp"
#include "platform/protocol/PelagonFramingPacket.hpp"
#include "platform/protocol/PelagonPacket.hpp"
#include "platform/protocol/PelagonTable.hpp"
#include "platform/protocol/SerialPacketSession.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    const std::span<const uint8_t> bytes(data, size);
    // Every split is a scan of its own: the square of the size. The longest
    // frame and what a false start inside it needs fit in the bound.
    if (size <= 4400)
        Fuzzing::ExpectSplitRule([](auto& scanner) { ScannedPelagonFrame::AddStrategiesTo(scanner); }, bytes,
                                 SerialPacketSession::ByteGap);
    const auto decoded = PelagonFrameCodec::Decode(bytes);
    try {
        const auto frame = PelagonFramingPacket::Create(bytes);
        const auto* codecFrame = std::get_if<PelagonFrame>(&decoded);
        if (codecFrame && !frame) __builtin_trap();
        if (!frame) return 0;
        if (frame->IsValid) {
            if (!codecFrame || !codecFrame->CRCValid()) __builtin_trap();
            const auto again = PelagonFrameCodec::Encode(frame->StreamWrapper(), frame->IsLight(), *frame->Integrity(),
                                                         codecFrame->Payload);
            if (again.size() != codecFrame->Consumed) __builtin_trap();
            for (std::size_t i = 0; i < again.size(); ++i)
                if (again[i] != bytes[i]) __builtin_trap();
        }
        PelagonPacket packet(frame);
        if (!frame->IsValid && !packet.Parameters.empty()) __builtin_trap();
        for (const auto& parameter : packet.Parameters) {
            if (!parameter->Data) continue;
            try {
                for (const auto& sub : parameter->ExtractSubKeys())
                    if (sub->Data) sub->Data->ReadUInt32();
            } catch (const ParameterLengthMismatchException&) {
            }
            parameter->Data->SeekToBeginning();
            try {
                PelagonTable table(*parameter->Data, parameter->StreamCreator);
            } catch (const Varnok::Exception&) {
            }
        }
        packet.Parameters.GetKeyAcknowledge(0);
        packet.Parameters.GetDeferredKeyAcknowledge(0);
    } catch (const Varnok::Exception&) {
        // an unknown integrity kind is a clear error
    }
    return 0;
}
