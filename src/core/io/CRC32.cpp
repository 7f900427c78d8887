#include "core/io/CRC32.hpp"

#include <algorithm>

#include "core/Exceptions.hpp"
#include "core/collections/Cache.hpp"

namespace Varnok {

namespace {
using TablePtr = std::shared_ptr<const CRC32::Table>;

Collections::Cache<std::uint32_t, TablePtr>& PrecomuptedTables() {
    static Collections::Cache<std::uint32_t, TablePtr> cache(
        [](const std::uint32_t& p) { return std::make_shared<const CRC32::Table>(CRC32::CreateComputedTable(p)); });
    return cache;
}

Collections::Cache<std::uint32_t, TablePtr>& ReflectedPrecomuptedTables() {
    static Collections::Cache<std::uint32_t, TablePtr> cache([](const std::uint32_t& p) {
        return std::make_shared<const CRC32::Table>(CRC32::CreateReflectedComputedTable(p));
    });
    return cache;
}
}  // namespace

CRC32::CRC32(std::uint32_t polynomial, std::uint32_t initialValue, std::uint32_t finalXORValue, bool reflected)
    : polynomial_(polynomial), initialValue_(initialValue), finalXORValue_(finalXORValue), reflected_(reflected) {
    SetHashSize(32);
    Initialize();
}

const Collections::LazyDictionary<std::string, std::function<std::unique_ptr<CRC32>()>>& CRC32::WellKonwn() {
    static const Collections::LazyDictionary<std::string, std::function<std::unique_ptr<CRC32>()>> table{
        {"Cellular", [] { return std::make_unique<CRC32>(0xEDB88320u, 0xFFFFFFFFu, 0xFFFFFFFFu, true); }},
        {"Pelagon", [] { return std::make_unique<CRC32>(0xEDB88320u, 0xFFFFFFFFu, 0xFFFFFFFFu, true); }},
    };
    return table;
}

std::unique_ptr<CRC32> CRC32::Create(std::optional<std::string_view> name) {
    if (!name) throw ArgumentNullException("name");
    return WellKonwn()[std::string(*name)]();
}

std::shared_ptr<const CRC32::Table> CRC32::PrecomputedTable(std::uint32_t polynomial, bool reflected) {
    return reflected ? ReflectedPrecomuptedTables().Get(polynomial) : PrecomuptedTables().Get(polynomial);
}

CRC32::Table CRC32::CreateComputedTable(std::uint32_t polynomial) {
    Table table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        auto reg = static_cast<std::uint32_t>(i << 24);
        for (int bit = 0; bit < 8; ++bit) {
            if (reg & 0x80000000u)
                reg = static_cast<std::uint32_t>((reg << 1) ^ polynomial);
            else
                reg = static_cast<std::uint32_t>(reg << 1);
        }
        table[i] = reg;
    }
    return table;
}

CRC32::Table CRC32::CreateReflectedComputedTable(std::uint32_t polynomial) {
    Table table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        auto reg = static_cast<std::uint32_t>(i);
        for (int bit = 0; bit < 8; ++bit) {
            if (reg & 1)
                reg = static_cast<std::uint32_t>((reg >> 1) ^ polynomial);
            else
                reg = static_cast<std::uint32_t>(reg >> 1);
        }
        table[i] = reg;
    }
    return table;
}

void CRC32::Initialize() {
    runningCrc_ = initialValue_;
    precomputedTable_ = PrecomputedTable(polynomial_, reflected_);
    hashFunction_ = reflected_ ? &CRC32::UpdateReflected : &CRC32::UpdateDirect;
}

void CRC32::HashCore(std::span<const std::uint8_t> array, std::int32_t ibStart, std::int32_t cbSize) {
    if (ibStart < 0 || cbSize <= 0) return;
    const auto start = static_cast<std::size_t>(ibStart);
    if (start >= array.size()) return;
    const auto end = std::min(array.size(), start + static_cast<std::size_t>(cbSize));
    for (std::size_t i = start; i < end; ++i) (this->*hashFunction_)(array[i]);
}

std::vector<std::uint8_t> CRC32::HashFinal() {
    runningCrc_ = static_cast<std::uint32_t>(runningCrc_ ^ finalXORValue_);
    return {static_cast<std::uint8_t>(runningCrc_), static_cast<std::uint8_t>(runningCrc_ >> 8),
            static_cast<std::uint8_t>(runningCrc_ >> 16), static_cast<std::uint8_t>(runningCrc_ >> 24)};
}

void CRC32::UpdateDirect(std::uint8_t value) {
    const auto& t = *precomputedTable_;
    runningCrc_ =
        static_cast<std::uint32_t>((runningCrc_ << 8) ^ t[static_cast<std::uint8_t>((runningCrc_ >> 24) ^ value)]);
}

void CRC32::UpdateReflected(std::uint8_t value) {
    const auto& t = *precomputedTable_;
    runningCrc_ = static_cast<std::uint32_t>((runningCrc_ >> 8) ^ t[static_cast<std::uint8_t>(runningCrc_ ^ value)]);
}

}  // namespace Varnok
