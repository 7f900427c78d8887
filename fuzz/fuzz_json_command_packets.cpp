// Command packets described as JSON are outside input: any text must end in
// a packet or a clear error. A packet built must be a valid CRC-16 frame that
// decodes again, and each member name must parse to a consistent answer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/Exceptions.hpp"
#include "platform/model/PelagonJsonPacketBuilder.hpp"
#include "platform/protocol/PelagonFramingPacket.hpp"
#include "platform/protocol/PelagonPacket.hpp"

using namespace Varnok;
using namespace Varnok::Pelagon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const auto document = nlohmann::ordered_json::parse(text, nullptr, false);
    if (document.is_object()) {
        for (const auto& [name, value] : document.items()) {
            const PelagonJsonKeyParser parser(name, value.is_string() ? value.get<std::string>() : std::string());
            if (parser.IsValid() && !parser.Key) __builtin_trap();
            if (parser.CommandType != "get" && parser.CommandType != "set" && parser.CommandType != "update")
                __builtin_trap();
            if ((parser.Type == "read") != (parser.CommandType == "get")) __builtin_trap();
        }
    }

    try {
        const auto frame = PelagonJsonPacketBuilder::Build(text);
        const auto framing = PelagonFramingPacket::Create(frame);
        if (!framing || !framing->IsValid) __builtin_trap();
        if (framing->Integrity()->Identifier() != 0x1000) __builtin_trap();
        PelagonPacket packet(framing);
        for (const auto& parameter : packet.Parameters)
            if (parameter->ToRaw().size() != 4u + parameter->Length) __builtin_trap();
    } catch (const Varnok::Exception&) {
        // a refused member or a packet too long for its length field
    }
    return 0;
}
