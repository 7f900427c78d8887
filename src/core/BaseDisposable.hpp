#pragma once
// Base of the objects that own resources: one overridable hook that releases
// them, run at most once, whether the object is disposed early or destroyed.
#include <atomic>

#include "core/IDisposable.hpp"

namespace Varnok {

class BaseDisposable : public IDisposable {
public:
    BaseDisposable() = default;
    BaseDisposable(const BaseDisposable&) = delete;
    BaseDisposable& operator=(const BaseDisposable&) = delete;
    ~BaseDisposable() override = default;

    // Runs DisposeManaged() the first time; later calls do nothing. A failure
    // of the hook reaches the caller, and the hook is not run again.
    void Dispose() final;

protected:
    // False until the first disposal has finished.
    bool Disposed() const { return disposed_.load(); }

    // Releases what the subclass owns. A base destructor cannot reach a
    // subclass's hook, so each class that overrides it calls
    // DisposeOnDestruction() from its own destructor.
    virtual void DisposeManaged() {}

    // Dispose() for a destructor: a failure of the hook is swallowed, since a
    // destructor must not throw.
    void DisposeOnDestruction() noexcept;

private:
    std::atomic<bool> started_{false};
    std::atomic<bool> disposed_{false};
};

}  // namespace Varnok
