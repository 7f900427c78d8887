/*
 * Sorts a failed try's exception into one that may be dropped and one that must reach the caller.
 */
#include "commands/base/Retry.hpp"

#include "core/Exceptions.hpp"
#include "errors/ForwardErrorException.hpp"

namespace Varnok::Ostrel::Commands {

// The specific types must stay ahead of std::exception, which would otherwise swallow them. An
// exception not derived from it is not caught and leaves too.
void RethrowUnlessRetryable(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const IOException&) {
        throw;
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const ObjectDisposedException&) {
        throw;
    } catch (const Domain::Communication::ForwardErrorException&) {
        throw;
    } catch (const std::exception&) {
        // the device's silence or noise: the next try follows
    }
}

}  // namespace Varnok::Ostrel::Commands
