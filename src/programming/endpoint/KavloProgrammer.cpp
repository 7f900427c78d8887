#include "programming/endpoint/KavloProgrammer.hpp"

#include "errors/CodedErrors.hpp"
#include "errors/ForwardErrorException.hpp"

namespace Varnok::Ostrel::Domain::Programmers {

namespace {

using Varnok::Ostrel::Domain::Communication::ForwardErrorException;
using Varnok::Ostrel::Model::CodedErrors;

// The meter's screen is read and written by its programming model; a
// programmer asked for it answers as for an action the device does not offer.
[[noreturn]] void Refuse() { throw ForwardErrorException(CodedErrors::ActionNotSupported()); }

}  // namespace

void KavloProgrammer::Read(Varnok::Pelagon::IPacketSession&, std::uint32_t, ViewModel::GetProgramDataResponse&) {
    Refuse();
}

void KavloProgrammer::Parse(const JsonElement&, ProgrammingModel&) { Refuse(); }

void KavloProgrammer::Parse(std::span<const JsonElement>, ProgrammingModel&) { Refuse(); }

void KavloProgrammer::Program(ProgrammingModel&, Varnok::Pelagon::IPacketSession&, ViewModel::IrCommandResponse&) {
    Refuse();
}

}  // namespace Varnok::Ostrel::Domain::Programmers
