#include "core/io/CRC16.hpp"

#include <algorithm>

#include "core/Exceptions.hpp"
#include "core/collections/Cache.hpp"

namespace Varnok {

namespace {
using TablePtr = std::shared_ptr<const CRC16::Table>;

Collections::Cache<std::uint16_t, TablePtr>& PrecomuptedTables() {
    static Collections::Cache<std::uint16_t, TablePtr> cache(
        [](const std::uint16_t& p) { return std::make_shared<const CRC16::Table>(CRC16::CreateComputedTable(p)); });
    return cache;
}

Collections::Cache<std::uint16_t, TablePtr>& ReflectedPrecomuptedTables() {
    static Collections::Cache<std::uint16_t, TablePtr> cache([](const std::uint16_t& p) {
        return std::make_shared<const CRC16::Table>(CRC16::CreateReflectedComputedTable(p));
    });
    return cache;
}
}  // namespace

CRC16::CRC16(std::uint16_t polynomial, std::uint16_t initialValue, std::uint16_t finalXORValue, bool reflected)
    : polynomial_(polynomial), initialValue_(initialValue), finalXORValue_(finalXORValue), reflected_(reflected) {
    SetHashSize(16);
    Initialize();
}

const Collections::LazyDictionary<std::string, std::function<std::unique_ptr<CRC16>()>>& CRC16::WellKnown() {
    static const Collections::LazyDictionary<std::string, std::function<std::unique_ptr<CRC16>()>> table{
        {"Vor", [] { return std::make_unique<CRC16>(0x3D65, 0x0000, 0xFFFF, false); }},
        {"Nembra", [] { return std::make_unique<CRC16>(0x8408, 0x0000, 0x0000, true); }},
    };
    return table;
}

std::unique_ptr<CRC16> CRC16::Create(std::optional<std::string_view> name) {
    if (!name) throw ArgumentNullException("name");
    return WellKnown()[std::string(*name)]();
}

std::shared_ptr<const CRC16::Table> CRC16::PrecomputedTable(std::uint16_t polynomial, bool reflected) {
    return reflected ? ReflectedPrecomuptedTables().Get(polynomial) : PrecomuptedTables().Get(polynomial);
}

CRC16::Table CRC16::CreateComputedTable(std::uint16_t polynomial) {
    Table table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        auto reg = static_cast<std::uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit) {
            if (reg & 0x8000)
                reg = static_cast<std::uint16_t>((reg << 1) ^ polynomial);
            else
                reg = static_cast<std::uint16_t>(reg << 1);
        }
        table[i] = reg;
    }
    return table;
}

CRC16::Table CRC16::CreateReflectedComputedTable(std::uint16_t polynomial) {
    Table table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        auto reg = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit) {
            if (reg & 1)
                reg = static_cast<std::uint16_t>((reg >> 1) ^ polynomial);
            else
                reg = static_cast<std::uint16_t>(reg >> 1);
        }
        table[i] = reg;
    }
    return table;
}

void CRC16::Initialize() {
    runningCrc_ = initialValue_;
    precomputedTable_ = PrecomputedTable(polynomial_, reflected_);
    hashFunction_ = reflected_ ? &CRC16::UpdateReflected : &CRC16::UpdateDirect;
}

void CRC16::HashCore(std::span<const std::uint8_t> array, std::int32_t ibStart, std::int32_t cbSize) {
    if (ibStart < 0 || cbSize <= 0) return;
    const auto start = static_cast<std::size_t>(ibStart);
    if (start >= array.size()) return;
    const auto end = std::min(array.size(), start + static_cast<std::size_t>(cbSize));
    for (std::size_t i = start; i < end; ++i) (this->*hashFunction_)(array[i]);
}

std::vector<std::uint8_t> CRC16::HashFinal() {
    runningCrc_ = static_cast<std::uint16_t>(runningCrc_ ^ finalXORValue_);
    return {static_cast<std::uint8_t>(runningCrc_), static_cast<std::uint8_t>(runningCrc_ >> 8)};
}

void CRC16::UpdateDirect(std::uint8_t value) {
    const auto& t = *precomputedTable_;
    runningCrc_ =
        static_cast<std::uint16_t>((runningCrc_ << 8) ^ t[static_cast<std::uint8_t>((runningCrc_ >> 8) ^ value)]);
}

void CRC16::UpdateReflected(std::uint8_t value) {
    const auto& t = *precomputedTable_;
    runningCrc_ = static_cast<std::uint16_t>((runningCrc_ >> 8) ^ t[static_cast<std::uint8_t>(runningCrc_ ^ value)]);
}

}  // namespace Varnok
