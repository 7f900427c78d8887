#pragma once
// Table-driven CRC-16 over the hash-algorithm contract. Named parameter sets:
//   "Vor"    CRC-16/EN-13757: polynomial 0x3D65, init 0x0000, final XOR 0xFFFF, direct
//   "Nembra" CRC-16/KERMIT:   polynomial 0x8408 (0x1021 reflected), init 0, final XOR 0, reflected
// The result of ComputeHash is 2 bytes, least significant first.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/collections/LazyDictionary.hpp"
#include "core/io/HashAlgorithm.hpp"

namespace Varnok {

class CRC16 : public IO::HashAlgorithm {
public:
    using Table = std::array<std::uint16_t, 256>;

    // polynomial in the bit order of the chosen direction (reflected sets give the reflected polynomial).
    CRC16(std::uint16_t polynomial, std::uint16_t initialValue, std::uint16_t finalXORValue, bool reflected);

    // A new, initialised instance of a named parameter set (case-sensitive).
    // std::nullopt: ArgumentNullException "name"; an unknown name: KeyNotFoundException.
    static std::unique_ptr<CRC16> Create(std::optional<std::string_view> name);
    // Parameter-set name to a function creating a configured instance.
    static const Collections::LazyDictionary<std::string, std::function<std::unique_ptr<CRC16>()>>& WellKnown();

    void Initialize() override;
    void HashCore(std::span<const std::uint8_t> array, std::int32_t ibStart, std::int32_t cbSize) override;
    // XORs the final value onto the register (which keeps it) and returns it as 2 bytes, LSB first.
    std::vector<std::uint8_t> HashFinal() override;

    std::uint16_t Polynomial() const { return polynomial_; }
    std::uint16_t InitialValue() const { return initialValue_; }
    std::uint16_t FinalXORValue() const { return finalXORValue_; }
    bool Reflected() const { return reflected_; }
    // The register.
    std::uint16_t RunningCrc() const { return runningCrc_; }

    // The shared lookup table for polynomial in a direction (built once, cached for the program's life).
    static std::shared_ptr<const Table> PrecomputedTable(std::uint16_t polynomial, bool reflected);
    static Table CreateComputedTable(std::uint16_t polynomial);
    static Table CreateReflectedComputedTable(std::uint16_t polynomial);

private:
    void UpdateDirect(std::uint8_t value);
    void UpdateReflected(std::uint8_t value);

    std::uint16_t polynomial_;
    std::uint16_t initialValue_;
    std::uint16_t finalXORValue_;
    bool reflected_;
    std::uint16_t runningCrc_ = 0;
    std::shared_ptr<const Table> precomputedTable_;
    void (CRC16::*hashFunction_)(std::uint8_t) = nullptr;
};

}  // namespace Varnok
