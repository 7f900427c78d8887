#include "core/ObjectExtensions.hpp"

namespace Varnok::ObjectExtensions {

void SafeDispose(IDisposable* disposable) noexcept {
    if (disposable == nullptr) return;
    try {
        disposable->Dispose();
    } catch (...) {
        // Releasing is best effort: an owner tearing down must not fail here.
    }
}

}  // namespace Varnok::ObjectExtensions
