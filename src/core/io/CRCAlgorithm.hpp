#pragma once
// The table-driven CRC both register widths share, over the hash-algorithm
// contract. Self is the concrete class (CRC16, CRC32), which names its
// parameter sets in Self::WellKnown().
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/collections/LazyDictionary.hpp"
#include "core/io/HashAlgorithm.hpp"

namespace Varnok {

template <class Self, class Word>
class CRCAlgorithm : public IO::HashAlgorithm {
public:
    using Table = std::array<Word, 256>;
    // Parameter-set name to a function creating a configured instance.
    using Factories = Collections::LazyDictionary<std::string, std::function<std::unique_ptr<Self>()>>;

    // polynomial in the bit order of the chosen direction (reflected sets give the reflected polynomial).
    CRCAlgorithm(Word polynomial, Word initialValue, Word finalXORValue, bool reflected);

    // A new, initialised instance of a named parameter set (case-sensitive).
    // std::nullopt: ArgumentNullException "name"; an unknown name: KeyNotFoundException.
    static std::unique_ptr<Self> Create(std::optional<std::string_view> name);

    void Initialize() override;
    void HashCore(std::span<const std::uint8_t> array, std::int32_t ibStart, std::int32_t cbSize) override;
    // XORs the final value onto the register (which keeps it) and returns it LSB first.
    std::vector<std::uint8_t> HashFinal() override;

    Word Polynomial() const { return polynomial_; }
    Word InitialValue() const { return initialValue_; }
    Word FinalXORValue() const { return finalXORValue_; }
    bool Reflected() const { return reflected_; }
    // The register.
    Word RunningCrc() const { return runningCrc_; }

    // The shared lookup table for polynomial in a direction (built once, cached for the program's life).
    static std::shared_ptr<const Table> PrecomputedTable(Word polynomial, bool reflected);
    static Table CreateComputedTable(Word polynomial);
    static Table CreateReflectedComputedTable(Word polynomial);

private:
    static constexpr int Width = std::numeric_limits<Word>::digits;

    void UpdateDirect(std::uint8_t value);
    void UpdateReflected(std::uint8_t value);

    Word polynomial_;
    Word initialValue_;
    Word finalXORValue_;
    bool reflected_;
    Word runningCrc_ = 0;
    std::shared_ptr<const Table> precomputedTable_;
    void (CRCAlgorithm::*hashFunction_)(std::uint8_t) = nullptr;
};

}  // namespace Varnok
