/*
 * Answers a time that runs faster or slower than a base provider's. The constructor records the
 * base time once; UtcNow multiplies the ticks elapsed since then by a decimal factor and adds them
 * to that start. The multiplication is done in whole numbers, on a sign, a 96-bit mantissa and a
 * power of ten, so no precision is lost before the final rounding. Results that do not fit 64-bit
 * ticks throw.
 */
#include "core/services/ScaledTimeProvider.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/Exceptions.hpp"
#include "core/services/DateTimeProvider.hpp"

namespace Varnok::Services {

namespace {

__extension__ using UInt128 = unsigned __int128;

constexpr int MaxScale = 28;
// A mantissa stays below this, so that it fits the 64 bits of low_ and the 32 of high_.
constexpr UInt128 MantissaLimit = UInt128{1} << 96;

constexpr UInt128 PowerOfTen(int n) {
    UInt128 p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

constexpr std::uint64_t Low(UInt128 v) { return static_cast<std::uint64_t>(v); }
constexpr std::uint64_t High(UInt128 v) { return static_cast<std::uint64_t>(v >> 64); }

// An unsigned number of three 64-bit limbs, least significant first: wide
// enough for a 63-bit tick count times a 96-bit mantissa.
struct Wide {
    std::uint64_t limb[3] = {0, 0, 0};

    // Divides in place by d (below 2^64) and answers the remainder.
    std::uint64_t DivideBy(std::uint64_t d) {
        UInt128 remainder = 0;
        for (int i = 2; i >= 0; --i) {
            // Long division from the top limb down. The remainder is below d, so current / d fits
            // in one limb.
            const UInt128 current = (remainder << 64) | limb[i];
            limb[i] = Low(current / d);
            remainder = current % d;
        }
        return Low(remainder);
    }

    void Increment() {
        // The carry moves on only when a limb wraps round to zero.
        for (auto& l : limb)
            if (++l != 0) break;
    }
};

[[noreturn]] void ThrowOutOfRange() {
    throw ArgumentOutOfRangeException("ticks",
                                      "Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
}

// ticks x scale, exactly, rounded to a whole number with ties to even.
std::int64_t ScaleTicks(std::int64_t ticks, const ScaledTimeProvider::Decimal& scale) {
    const bool negative = (ticks < 0) != scale.IsNegative();
    // Negated as unsigned, since the lowest 64-bit value has no positive signed counterpart.
    const std::uint64_t magnitude =
        ticks < 0 ? ~static_cast<std::uint64_t>(ticks) + 1 : static_cast<std::uint64_t>(ticks);

    Wide product;
    const UInt128 low = static_cast<UInt128>(magnitude) * scale.MantissaLow();
    // The upper half of the low product is carried into this one, as in written multiplication
    // with 64-bit digits.
    const UInt128 high = static_cast<UInt128>(magnitude) * scale.MantissaHigh() + High(low);
    product.limb[0] = Low(low);
    product.limb[1] = Low(high);
    product.limb[2] = High(high);

    // Divide by 10^scale in steps that fit 64 bits, keeping the whole remainder.
    UInt128 remainder = 0;
    UInt128 divisor = 1;
    for (int left = scale.Scale(); left > 0;) {
        // 10^19 is the largest power of ten below 2^64, so a scale of 28 is divided out in steps
        // of 19 and 9.
        const int step = std::min(left, 19);
        const std::uint64_t d = Low(PowerOfTen(step));
        // A later step's remainder counts in units of the divisors already used; weighting it so
        // gives the remainder of one division by 10^scale.
        remainder += static_cast<UInt128>(product.DivideBy(d)) * divisor;
        divisor *= d;
        left -= step;
    }
    // With scale 0.5, 5 ticks give 25 / 10 = 2 remainder 5, a tie that stays at the even 2; 7
    // ticks give 3 remainder 5 and go up to 4.
    if (2 * remainder > divisor || (2 * remainder == divisor && (product.limb[0] & 1) != 0)) product.Increment();

    // The negative range reaches one further than the positive one.
    const UInt128 limit = static_cast<UInt128>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    if (product.limb[2] != 0 || (static_cast<UInt128>(product.limb[1]) << 64 | product.limb[0]) > limit)
        ThrowOutOfRange();
    const std::uint64_t result = product.limb[0];
    return negative ? static_cast<std::int64_t>(~result + 1) : static_cast<std::int64_t>(result);
}

}  // namespace

ScaledTimeProvider::Decimal::Decimal(std::int64_t value) : Decimal(value, 0) {}

ScaledTimeProvider::Decimal::Decimal(std::int64_t mantissa, int scale) {
    if (scale < 0 || scale > MaxScale)
        throw ArgumentOutOfRangeException("scale", "Decimal's scale value must be between 0 and 28, inclusive.");
    negative_ = mantissa < 0;
    low_ = mantissa < 0 ? ~static_cast<std::uint64_t>(mantissa) + 1 : static_cast<std::uint64_t>(mantissa);
    scale_ = static_cast<std::uint8_t>(scale);
}

ScaledTimeProvider::Decimal ScaledTimeProvider::Decimal::Parse(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    if (first == std::string_view::npos) throw FormatException();
    text = text.substr(first, last - first + 1);

    Decimal result;
    std::size_t i = 0;
    if (text[0] == '-' || text[0] == '+') {
        result.negative_ = text[0] == '-';
        ++i;
    }
    UInt128 mantissa = 0;
    int digits = 0;
    int scale = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // A second point falls through to the digit check and is refused. "5." and ".5" both pass.
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') throw FormatException();
        mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
        ++digits;
        if (point) ++scale;
        // Checked after each digit, so the 128-bit mantissa cannot overflow before the limit is
        // noticed. Digits past the 28th decimal place are refused, not rounded, even when they are
        // zeros.
        if (mantissa >= MantissaLimit || scale > MaxScale)
            throw FormatException("Value was either too large or too small for a Decimal.");
    }
    if (digits == 0) throw FormatException();
    result.low_ = Low(mantissa);
    result.high_ = static_cast<std::uint32_t>(High(mantissa));
    result.scale_ = static_cast<std::uint8_t>(scale);
    // Keeps zero unsigned, so "-0.0" prints as "0.0".
    if (mantissa == 0) result.negative_ = false;
    return result;
}

std::string ScaledTimeProvider::Decimal::ToString() const {
    UInt128 mantissa = static_cast<UInt128>(high_) << 64 | low_;
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(mantissa % 10)));
        mantissa /= 10;
    } while (mantissa != 0);
    // Pads until one digit stands before the point: mantissa 5 with scale 3 becomes "0005", then
    // "0.005".
    if (digits.size() <= scale_) digits.insert(0, scale_ + 1 - digits.size(), '0');
    if (scale_ > 0) digits.insert(digits.size() - scale_, 1, '.');
    return negative_ ? "-" + digits : digits;
}

ScaledTimeProvider::ScaledTimeProvider(std::shared_ptr<ITimeProvider> baseTimeProvider, Decimal scale)
    : baseTimeProvider_(std::move(baseTimeProvider)), scale_(scale) {
    if (!baseTimeProvider_) throw ArgumentNullException("baseTimeProvider");
    // Has to follow the null check. Later answers are measured from this moment.
    startTime_ = baseTimeProvider_->UtcNow();
}

ScaledTimeProvider::ScaledTimeProvider(Decimal scale)
    : ScaledTimeProvider(std::make_shared<DateTimeProvider>(), scale) {}

DateTime ScaledTimeProvider::UtcNow() const {
    // Ten seconds after the start, a scale of 2 answers start plus twenty seconds; 0 stays at the
    // start and a negative scale runs backwards.
    const std::int64_t elapsed = (baseTimeProvider_->UtcNow() - startTime_).Ticks;
    const std::int64_t scaled = ScaleTicks(elapsed, scale_);
    std::int64_t ticks = 0;
    // Signed overflow is undefined, so the sum is tested as it is made.
    if (__builtin_add_overflow(startTime_.Ticks(), scaled, &ticks)) ThrowOutOfRange();
    // The kind is Unspecified, whatever the base provider's time carries.
    return DateTime(ticks, DateTimeKind::Unspecified);
}

}  // namespace Varnok::Services
