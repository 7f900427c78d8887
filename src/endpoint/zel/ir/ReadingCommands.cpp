/*
 * Fetches an endpoint's status as raw bytes and leaves decoding to the virtual Parse, which a
 * derived class can replace. Sending takes the opposite path, from the status's own RawData behind
 * a unit byte.
 */
#include "endpoint/zel/ir/ReadingCommands.hpp"

#include <array>

namespace Varnok::Communication::Teskar::Zel::IR {

ExtendedStatusCommand::ExtendedStatusCommand(IRawCommunications& comLayer, Services::IClock& clock)
    : ZelIRCommand(comLayer, clock) {}

std::shared_ptr<Status> ExtendedStatusCommand::Get(Unit unit) {
    auto reply =
        Exchange(GetExtendedStatusCommand, 0, [unit](IO::StreamBase& body) { ZelValue<Unit>::Write(body, unit); });
    // A shorter body leaves the missing bytes 0.
    std::array<uint8_t, StatusLength> raw{};
    reply->Read(raw);
    return Parse(raw);
}

SetResponse ExtendedStatusCommand::Set(Unit unit, Status& data) {
    // Must run before the body is written, which copies RawData and not the fields.
    data.Format();
    return SetValue(SetExtendedStatusCommand, [&](IO::StreamBase& body) {
        body.WriteByte(static_cast<uint8_t>(unit));
        body.Write(data.RawData);
    });
}

std::shared_ptr<Status> ExtendedStatusCommand::Parse(std::span<const uint8_t> raw) { return Status::Parse(raw); }

}  // namespace Varnok::Communication::Teskar::Zel::IR
