/*
 * Fills the models already in this list through the shared packet reader, giving it a handler that
 * throws when no answer comes.
 */
#include "programming/endpoint/Reader.hpp"

#include "core/Exceptions.hpp"
#include "domain/mapping/PelagonReader.hpp"

namespace Varnok::Ostrel::Domain::Programmers {

void Reader::Read(Varnok::Pelagon::IPacketSession& session) {
    Mapping::PelagonReader::ReadInto(session, *this, [] { throw ReplyException("The device did not answer."); });
}

}  // namespace Varnok::Ostrel::Domain::Programmers
