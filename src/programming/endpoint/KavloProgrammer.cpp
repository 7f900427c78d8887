#include "programming/endpoint/KavloProgrammer.hpp"

#include "core/Exceptions.hpp"

namespace Varnok::Ostrel::Domain::Programmers {

namespace {

[[noreturn]] void NotImplemented() { throw NotSupportedException("The method or operation is not implemented."); }

}  // namespace

void KavloProgrammer::Read(Varnok::Pelagon::IPacketSession&, std::uint32_t, ViewModel::GetProgramDataResponse&) {
    NotImplemented();
}

void KavloProgrammer::Parse(const JsonElement&, ProgrammingModel&) { NotImplemented(); }

void KavloProgrammer::Parse(std::span<const JsonElement>, ProgrammingModel&) { NotImplemented(); }

void KavloProgrammer::Program(ProgrammingModel&, Varnok::Pelagon::IPacketSession&, ViewModel::IrCommandResponse&) {
    NotImplemented();
}

}  // namespace Varnok::Ostrel::Domain::Programmers
