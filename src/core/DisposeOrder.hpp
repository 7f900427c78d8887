#pragma once
// A class's place in an ordered disposal. A class "carrying" it implements
// IDisposeOrdered; owners that dispose many values read it by dynamic_cast.
#include <cstdint>
#include <optional>

namespace Varnok {

struct DisposeOrder {
    std::optional<std::int32_t> Order;

    // Without an argument the order is 0, a value rather than the absent state.
    DisposeOrder() : Order(0) {}
    explicit DisposeOrder(std::int32_t order) : Order(order) {}
};

class IDisposeOrdered {
public:
    virtual ~IDisposeOrdered() = default;
    virtual DisposeOrder GetDisposeOrder() const = 0;
};

namespace Attributes {
using Varnok::DisposeOrder;
using Varnok::IDisposeOrdered;
}  // namespace Attributes

}  // namespace Varnok
