/*
 * Computes a CRC byte by byte through a 256-entry table, for the 16-bit and 32-bit registers
 * instantiated at the end. The constructor calls Initialize, which loads the register, fetches the
 * shared table and picks the direct or the reflected step. HashCore runs that step over its bytes,
 * and HashFinal turns the register into the result. The register carries over from one HashCore
 * call to the next, so a message may come in pieces, but Initialize must run before the next
 * message.
 */
#include "core/io/CRCAlgorithm.hpp"

#include <algorithm>

#include "core/Exceptions.hpp"
#include "core/collections/Cache.hpp"
#include "core/io/CRC16.hpp"
#include "core/io/CRC32.hpp"

namespace Varnok {

namespace {
// One cache per width and direction, from polynomial to table.
template <class Algorithm, bool Reflected>
auto& PrecomuptedTables() {
    using Table = typename Algorithm::Table;
    using Word = typename Table::value_type;
    // The key is the polynomial alone, so the direction has to select a different cache: the same
    // polynomial gives different tables in the two directions.
    static Collections::Cache<Word, std::shared_ptr<const Table>> cache([](const Word& p) {
        return std::make_shared<const Table>(Reflected ? Algorithm::CreateReflectedComputedTable(p)
                                                       : Algorithm::CreateComputedTable(p));
    });
    return cache;
}
}  // namespace

template <class Self, class Word>
CRCAlgorithm<Self, Word>::CRCAlgorithm(Word polynomial, Word initialValue, Word finalXORValue, bool reflected)
    : polynomial_(polynomial), initialValue_(initialValue), finalXORValue_(finalXORValue), reflected_(reflected) {
    SetHashSize(Width);
    // A virtual call inside a constructor runs this class's version, even if Self overrides it.
    Initialize();
}

template <class Self, class Word>
std::unique_ptr<Self> CRCAlgorithm<Self, Word>::Create(std::optional<std::string_view> name) {
    if (!name) throw ArgumentNullException("name");
    return Self::WellKnown()[std::string(*name)]();
}

template <class Self, class Word>
auto CRCAlgorithm<Self, Word>::PrecomputedTable(Word polynomial, bool reflected) -> std::shared_ptr<const Table> {
    return reflected ? PrecomuptedTables<CRCAlgorithm, true>().Get(polynomial)
                     : PrecomuptedTables<CRCAlgorithm, false>().Get(polynomial);
}

template <class Self, class Word>
auto CRCAlgorithm<Self, Word>::CreateComputedTable(Word polynomial) -> Table {
    // The highest bit of the register: 0x8000 for 16 bits, 0x80000000 for 32.
    constexpr Word top = static_cast<Word>(Word{1} << (Width - 1));
    Table table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        // The byte starts in the top eight bits. For a 16-bit polynomial 0x1021, entry 1 starts as
        // 0x0100, reaches 0x8000 after seven shifts, and the eighth drops that bit and leaves
        // 0x1021.
        auto reg = static_cast<Word>(static_cast<Word>(i) << (Width - 8));
        for (int bit = 0; bit < 8; ++bit) {
            if (reg & top)
                reg = static_cast<Word>((reg << 1) ^ polynomial);
            else
                reg = static_cast<Word>(reg << 1);
        }
        table[i] = reg;
    }
    return table;
}

template <class Self, class Word>
auto CRCAlgorithm<Self, Word>::CreateReflectedComputedTable(Word polynomial) -> Table {
    Table table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        // Mirror image of the direct table: the byte starts at the bottom and bits leave on the
        // right. Entry 0x80 becomes 1 after seven shifts, so the eighth leaves exactly the
        // polynomial.
        auto reg = static_cast<Word>(i);
        for (int bit = 0; bit < 8; ++bit) {
            if (reg & 1)
                reg = static_cast<Word>((reg >> 1) ^ polynomial);
            else
                reg = static_cast<Word>(reg >> 1);
        }
        table[i] = reg;
    }
    return table;
}

template <class Self, class Word>
void CRCAlgorithm<Self, Word>::Initialize() {
    runningCrc_ = initialValue_;
    precomputedTable_ = PrecomputedTable(polynomial_, reflected_);
    hashFunction_ = reflected_ ? &CRCAlgorithm::UpdateReflected : &CRCAlgorithm::UpdateDirect;
}

template <class Self, class Word>
void CRCAlgorithm<Self, Word>::HashCore(std::span<const std::uint8_t> array, std::int32_t ibStart,
                                        std::int32_t cbSize) {
    if (ibStart < 0 || cbSize <= 0) return;
    const auto start = static_cast<std::size_t>(ibStart);
    if (start >= array.size()) return;
    // A size past the end is cut to the array: start 8 and size 5 on 10 bytes hash bytes 8 and 9.
    const auto end = std::min(array.size(), start + static_cast<std::size_t>(cbSize));
    for (std::size_t i = start; i < end; ++i) (this->*hashFunction_)(array[i]);
}

template <class Self, class Word>
std::vector<std::uint8_t> CRCAlgorithm<Self, Word>::HashFinal() {
    // The register is changed in place, so a second call without Initialize would XOR the value
    // off again.
    runningCrc_ = static_cast<Word>(runningCrc_ ^ finalXORValue_);
    std::vector<std::uint8_t> bytes(sizeof(Word));
    for (std::size_t i = 0; i < sizeof(Word); ++i) bytes[i] = static_cast<std::uint8_t>(runningCrc_ >> (8 * i));
    return bytes;
}

template <class Self, class Word>
void CRCAlgorithm<Self, Word>::UpdateDirect(std::uint8_t value) {
    const auto& t = *precomputedTable_;
    // The byte leaving at the top, combined with the input, picks the entry; the outer cast drops
    // the bits a 16-bit register gains when it is promoted to int.
    runningCrc_ =
        static_cast<Word>((runningCrc_ << 8) ^ t[static_cast<std::uint8_t>((runningCrc_ >> (Width - 8)) ^ value)]);
}

template <class Self, class Word>
void CRCAlgorithm<Self, Word>::UpdateReflected(std::uint8_t value) {
    const auto& t = *precomputedTable_;
    runningCrc_ = static_cast<Word>((runningCrc_ >> 8) ^ t[static_cast<std::uint8_t>(runningCrc_ ^ value)]);
}

// The member definitions are visible only here, so another register class needs its own line.
template class CRCAlgorithm<CRC16, std::uint16_t>;
template class CRCAlgorithm<CRC32, std::uint32_t>;

}  // namespace Varnok
