/*
 * Replaces the parsing step of the Zel extended-status command, handing the reply bytes to
 * Status::Parse868.
 */
#include "endpoint/international/TeskarInternationalExtendedStatusCommand.hpp"

namespace Varnok::Communication::Teskar::International {

std::shared_ptr<Status> TeskarInternationalExtendedStatusCommand::Parse(std::span<const uint8_t> raw) {
    return Status::Parse868(raw);
}

}  // namespace Varnok::Communication::Teskar::International
