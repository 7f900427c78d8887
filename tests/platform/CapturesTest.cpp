// The newer platform's device captures (tests/platform/captures/<family>),
// each decoded by the frame codec and the received-packet parser and checked
// against its expected file.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/EnumNames.hpp"
#include "platform/protocol/PelagonFrameCodec.hpp"
#include "platform/protocol/PelagonFramingPacket.hpp"
#include "platform/protocol/PelagonPacket.hpp"
#include "support/captures/Captures.hpp"

namespace {

using namespace Varnok::Pelagon;
using namespace Varnok::Testing::Captures;
using Varnok::Communication::Frames::Bad;
using Varnok::Communication::Frames::NeedMore;

// A frame from its sync byte on: what the codec makes of it, then the
// parameters the received packet hands out.
Answer DecodePacket(std::span<const std::uint8_t> bytes) {
    const auto decoded = PelagonFrameCodec::Decode(bytes);
    if (const auto* bad = std::get_if<Bad>(&decoded)) return Refusal{bad->Reason};
    if (const auto* more = std::get_if<NeedMore>(&decoded)) return Json{{"NeedMore", more->Count}};
    const auto& frame = std::get<PelagonFrame>(decoded);
    Json json{{"Order", frame.StreamIdentifier == PelagonFrameCodec::BigEndianOrder ? "big-endian" : "little-endian"},
              {"Light", frame.IsLight()},
              {"Integrity", Hex(std::vector<std::uint8_t>{static_cast<std::uint8_t>(frame.Word.IntegrityKind >> 8),
                                                          static_cast<std::uint8_t>(frame.Word.IntegrityKind)})},
              {"Length", frame.Word.Length},
              {"Payload", Hex(frame.Payload)},
              {"CrcValid", frame.CRCValid()},
              {"Consumed", frame.Consumed}};

    const auto framing = PelagonFramingPacket::Create(bytes);
    json["Valid"] = framing != nullptr && framing->IsValid;
    const PelagonPacket packet(framing);
    Json parameters = Json::array();
    for (const auto& parameter : packet.Parameters) {
        // The entry as the wire form writes it, its value the last Length bytes.
        const auto raw = parameter->ToRaw();
        const std::span<const std::uint8_t> value(raw.data() + raw.size() - parameter->Length, parameter->Length);
        const std::uint8_t key[] = {static_cast<std::uint8_t>(parameter->KeyValue >> 8),
                                    static_cast<std::uint8_t>(parameter->KeyValue)};
        parameters.push_back({{"Key", Hex(key)}, {"Length", parameter->Length}, {"Value", Hex(value)}});
    }
    json["Parameters"] = std::move(parameters);
    json["ResponseCode"] = Varnok::ToString(packet.ResponseCode);
    json["ResponseTo"] = packet.ResponseTo;
    json["ProductCode"] = OrNull(packet.ProductCode());
    json["DeviceId"] = OrNull(packet.DeviceId);
    return json;
}

const std::vector<Family>& Families() {
    static const std::vector<Family> families{
        {"platform/captures/pelagon_packets", DecodePacket, Corpus{"fuzz_pelagon_packets"}},
    };
    return families;
}

OSTREL_CAPTURE_SUITE(PlatformCaptures, "platform", Families())

}  // namespace
