#include "core/BaseDisposable.hpp"

namespace Varnok {

BaseDisposable::~BaseDisposable() { disposed_.store(true); }

void BaseDisposable::Dispose() { Dispose(true); }

void BaseDisposable::Dispose(bool disposing) {
    // Claimed before the hooks run, so that two threads disposing at once,
    // or a hook that throws, never run the hook twice.
    if (started_.exchange(true)) return;
    struct MarkDisposed {
        std::atomic<bool>& flag;
        ~MarkDisposed() { flag.store(true); }
    } mark{disposed_};
    if (disposing) DisposeManaged();
    DisposeNative();
}

}  // namespace Varnok
