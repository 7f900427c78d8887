#pragma once
// Table-driven CRC-32 over the hash-algorithm contract. Named parameter sets
// "Cellular" and "Pelagon", both the standard CRC-32 (ISO-HDLC): polynomial
// 0xEDB88320 (0x04C11DB7 reflected), init and final XOR 0xFFFFFFFF, reflected.
// The result of ComputeHash is 4 bytes, least significant first.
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

class CRC32 : public IO::HashAlgorithm {
public:
    using Table = std::array<std::uint32_t, 256>;

    // polynomial in the bit order of the chosen direction (reflected sets give the reflected polynomial).
    CRC32(std::uint32_t polynomial, std::uint32_t initialValue, std::uint32_t finalXORValue, bool reflected);

    // A new, initialised instance of a named parameter set (case-sensitive).
    // std::nullopt: ArgumentNullException "name"; an unknown name: KeyNotFoundException.
    static std::unique_ptr<CRC32> Create(std::optional<std::string_view> name);
    // Parameter-set name to a function creating a configured instance.
    static const Collections::LazyDictionary<std::string, std::function<std::unique_ptr<CRC32>()>>& WellKonwn();
    // Correctly spelled alias of WellKonwn().
    static const Collections::LazyDictionary<std::string, std::function<std::unique_ptr<CRC32>()>>& WellKnown() {
        return WellKonwn();
    }

    void Initialize() override;
    void HashCore(std::span<const std::uint8_t> array, std::int32_t ibStart, std::int32_t cbSize) override;
    // XORs the final value onto the register (which keeps it) and returns it as 4 bytes, LSB first.
    std::vector<std::uint8_t> HashFinal() override;

    std::uint32_t Polynomial() const { return polynomial_; }
    std::uint32_t InitialValue() const { return initialValue_; }
    std::uint32_t FinalXORValue() const { return finalXORValue_; }
    bool Reflected() const { return reflected_; }
    // The register.
    std::uint32_t RunningCrc() const { return runningCrc_; }

    // The shared lookup table for polynomial in a direction (built once, cached for the program's life).
    static std::shared_ptr<const Table> PrecomputedTable(std::uint32_t polynomial, bool reflected);
    static Table CreateComputedTable(std::uint32_t polynomial);
    static Table CreateReflectedComputedTable(std::uint32_t polynomial);

private:
    void UpdateDirect(std::uint8_t value);
    void UpdateReflected(std::uint8_t value);

    std::uint32_t polynomial_;
    std::uint32_t initialValue_;
    std::uint32_t finalXORValue_;
    bool reflected_;
    std::uint32_t runningCrc_ = 0;
    std::shared_ptr<const Table> precomputedTable_;
    void (CRC32::*hashFunction_)(std::uint8_t) = nullptr;
};

}  // namespace Varnok
