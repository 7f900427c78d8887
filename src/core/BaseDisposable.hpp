#pragma once
// Base of the objects that own resources: both disposal paths end in one
// overridable hook that runs at most once.
#include <atomic>

#include "core/IDisposable.hpp"

namespace Varnok {

class BaseDisposable : public IDisposable {
public:
    BaseDisposable() = default;
    BaseDisposable(const BaseDisposable&) = delete;
    BaseDisposable& operator=(const BaseDisposable&) = delete;
    // Destruction without Dispose() only marks the object disposed; the hooks
    // are not run on that path (a subclass is already gone by then).
    ~BaseDisposable() override;

    // Runs DisposeManaged() the first time; later calls do nothing.
    void Dispose() override;

protected:
    // False until the first disposal has finished.
    bool Disposed() const { return disposed_.load(); }

    // Runs DisposeManaged() when `disposing` is true, then marks the object
    // disposed; does nothing once disposal has started.
    void Dispose(bool disposing);

    virtual void DisposeManaged() {}
    virtual void DisposeNative() {}

private:
    std::atomic<bool> started_{false};
    std::atomic<bool> disposed_{false};
};

}  // namespace Varnok
