#pragma once
// A clock running Scale times as fast as a base clock from the moment it was
// built: now = start + (base now - start) x Scale. Changing Scale applies the
// new factor to the whole span since the start, so the reported time jumps.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/services/ITimeProvider.hpp"

namespace Varnok::Services {

class ScaledTimeProvider final : public ITimeProvider {
public:
    // The speed factor as a decimal number: a 96-bit mantissa over a power of
    // ten from 0 to 28, the range of a 28-digit decimal. Only what the clock
    // needs: building, reading and writing text, and one exact product.
    class Decimal {
    public:
        constexpr Decimal() = default;
        Decimal(std::int64_t value);
        // mantissa x 10^-scale; scale outside 0..28 fails with ArgumentOutOfRangeException.
        Decimal(std::int64_t mantissa, int scale);
        // Invariant text: an optional sign, digits and an optional fraction
        // ("60", "-0.5", "1.25"). Anything else, or a value beyond the range,
        // fails with FormatException.
        static Decimal Parse(std::string_view text);

        std::string ToString() const;
        bool IsNegative() const { return negative_; }
        int Scale() const { return scale_; }
        std::uint64_t MantissaLow() const { return low_; }
        std::uint32_t MantissaHigh() const { return high_; }

    private:
        std::uint64_t low_ = 0;
        std::uint32_t high_ = 0;
        std::uint8_t scale_ = 0;
        bool negative_ = false;
    };

    ScaledTimeProvider(std::shared_ptr<ITimeProvider> baseTimeProvider, Decimal scale);
    // Over the system's UTC time.
    explicit ScaledTimeProvider(Decimal scale);

    // The elapsed ticks times Scale, computed exactly and rounded to a whole
    // tick with halves to the even neighbour; a result outside the date range
    // fails with ArgumentOutOfRangeException. The result is made from its tick
    // count alone, so its kind is unspecified, whatever the base clock's.
    DateTime UtcNow() const override;

    Decimal Scale() const { return scale_; }
    void SetScale(Decimal scale) { scale_ = scale; }

private:
    std::shared_ptr<ITimeProvider> baseTimeProvider_;
    DateTime startTime_;
    Decimal scale_;
};

}  // namespace Varnok::Services
