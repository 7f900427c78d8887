/*
 * Raises the coded error that the command template's default family bodies share.
 */
#include "commands/base/IrCommand.hpp"

namespace Varnok::Ostrel::Commands {

void ThrowActionNotSupported() {
    throw Domain::Communication::ForwardErrorException(Ostrel::Model::CodedErrors::ActionNotSupported());
}

}  // namespace Varnok::Ostrel::Commands
