/*
 * Passes a method's one outcome to the resolve or reject handler, claiming the promise before the
 * handler runs.
 */
#include "app/modules/ReactPromise.hpp"

#include <utility>

#include "core/Exceptions.hpp"

namespace Varnok::Ostrel::Modules {

ReactPromise::ReactPromise(ResolveHandler resolve, RejectHandler reject)
    : resolve_(std::move(resolve)), reject_(std::move(reject)) {}

void ReactPromise::Settle() {
    // The exchange is atomic, so of two threads settling at once exactly one goes on and the other
    // throws.
    if (settled_.exchange(true)) throw InvalidOperationException("The promise has already been settled.");
}

void ReactPromise::Resolve(const std::string& value) {
    Settle();
    if (resolve_) resolve_(value);
}

void ReactPromise::Reject(const ReactError& error) {
    Settle();
    if (reject_) reject_(error);
}

}  // namespace Varnok::Ostrel::Modules
