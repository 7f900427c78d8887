#include "core/BaseDisposable.hpp"

#include "core/ObjectExtensions.hpp"

namespace Varnok {

void BaseDisposable::Dispose() {
    // Claimed before the hook runs, so that two threads disposing at once, or
    // a hook that throws, never run the hook twice.
    if (started_.exchange(true)) return;
    struct MarkDisposed {
        std::atomic<bool>& flag;
        ~MarkDisposed() { flag.store(true); }
    } mark{disposed_};
    DisposeManaged();
}

void BaseDisposable::DisposeOnDestruction() noexcept { ObjectExtensions::SafeDispose(this); }

}  // namespace Varnok
