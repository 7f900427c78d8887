#pragma once
// A callback a dispatcher can hold whatever its argument type, drop once it
// has gone stale and find again by equality.
#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace Varnok {

class ICallback {
public:
    virtual ~ICallback() = default;

    // Reading it may latch staleness and run an expiry action, hence not const.
    virtual bool IsStale() = 0;
    // Delivers one event. The argument holds the value itself (an empty one
    // stands for null); a value of another type fails with InvalidCastException.
    virtual void Call(const std::any& argument) = 0;

    // Identity unless a reference type says otherwise.
    virtual bool Equals(const ICallback& other) const { return this == &other; }
    virtual std::size_t GetHashCode() const { return std::hash<const void*>()(this); }
};

class IPriorityCallback : public virtual ICallback {
public:
    virtual std::int32_t Priority() const = 0;
};

// Equality of held callbacks by Equals, for finding a registered one again
// through an equal reference made anew.
struct CallbackEqual {
    bool operator()(const std::shared_ptr<ICallback>& a, const std::shared_ptr<ICallback>& b) const {
        if (!a || !b) return !a && !b;
        return a->Equals(*b);
    }
};

struct CallbackHash {
    std::size_t operator()(const std::shared_ptr<ICallback>& c) const { return c ? c->GetHashCode() : 0; }
};

}  // namespace Varnok
