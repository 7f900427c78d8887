/*
 * Computes, reads and writes the check value of a frame in three forms, and keeps the table that
 * maps an integrity kind to its strategy. Calculate and Read both return bytes with the lowest
 * first, so a receiver can compare them directly, while Write calculates the value and puts it on
 * the stream. The strategies are shared and immutable; only the table changes, and a mutex guards
 * it.
 */
#include "platform/protocol/IntegrityStrategies.hpp"

#include <fmt/format.h>

#include <map>
#include <mutex>

#include "core/Exceptions.hpp"
#include "core/io/CRC16.hpp"
#include "core/io/CRC32.hpp"

namespace Varnok::Pelagon {

namespace {

// The parameter set counts only on a thread's first call for a given Crc type; later calls reuse
// that instance whatever name they pass. Each Crc type must therefore keep to one set, as the two
// callers below do.
template <class Crc>
std::vector<uint8_t> CrcOf(const char* parameterSet, std::span<const uint8_t> data) {
    // One instance per thread: the register is the only state, and it is reset by each ComputeHash.
    thread_local const std::unique_ptr<Crc> crc = Crc::Create(parameterSet);
    return crc->ComputeHash(data);
}

}  // namespace

std::vector<uint8_t> ChecksumIntegrityStrategy::Calculate(std::span<const uint8_t> data) const {
    // The sum starts at 1, so empty data gives 1, and it wraps at 256: the bytes 0xFF and 0x02
    // give 0x02.
    uint8_t sum = 1;
    for (const uint8_t b : data) sum = static_cast<uint8_t>(sum + b);
    return {sum};
}

std::vector<uint8_t> ChecksumIntegrityStrategy::Read(IO::StreamBase& stream) const {
    const int32_t value = stream.BaseStream().ReadByte();
    return {static_cast<uint8_t>(value)};
}

void ChecksumIntegrityStrategy::Write(IO::StreamBase& stream, std::span<const uint8_t> data) const {
    stream.BaseStream().WriteByte(Calculate(data)[0]);
}

std::vector<uint8_t> CRC16IntegrityStrategy::Calculate(std::span<const uint8_t> data) const {
    return CrcOf<CRC16>("Vor", data);
}

std::vector<uint8_t> CRC16IntegrityStrategy::Read(IO::StreamBase& stream) const {
    const uint16_t value = stream.ReadUInt16();
    // Splits the number to match Calculate: 0x1234 becomes 0x34, 0x12.
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}

void CRC16IntegrityStrategy::Write(IO::StreamBase& stream, std::span<const uint8_t> data) const {
    const auto crc = Calculate(data);
    // Rebuilds the number from its low-first bytes, the reverse of the split in Read: 0x34, 0x12
    // becomes 0x1234.
    stream.WriteUInt16(static_cast<uint16_t>(crc[0] | crc[1] << 8));
}

std::vector<uint8_t> CRC32IntegrityStrategy::Calculate(std::span<const uint8_t> data) const {
    return CrcOf<CRC32>("Pelagon", data);
}

std::vector<uint8_t> CRC32IntegrityStrategy::Read(IO::StreamBase& stream) const {
    const uint32_t value = stream.ReadUInt32();
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

void CRC32IntegrityStrategy::Write(IO::StreamBase& stream, std::span<const uint8_t> data) const {
    const auto crc = Calculate(data);
    // Each byte is widened before shifting, since a top byte of 0x80 or more shifted by 24 would
    // reach the sign bit of an int.
    stream.WriteUInt32(static_cast<uint32_t>(crc[0]) | static_cast<uint32_t>(crc[1]) << 8 |
                       static_cast<uint32_t>(crc[2]) << 16 | static_cast<uint32_t>(crc[3]) << 24);
}

namespace IntegrityStrategies {

namespace {

struct Table {
    std::mutex mutex;
    std::map<uint16_t, std::shared_ptr<const IPacketIntegrityStrategy>> byKind;
    // Needs no lock, because it runs inside the one-time initialization of the static in TheTable.
    Table() {
        for (std::shared_ptr<const IPacketIntegrityStrategy> s :
             {std::shared_ptr<const IPacketIntegrityStrategy>(std::make_shared<ChecksumIntegrityStrategy>()),
              std::shared_ptr<const IPacketIntegrityStrategy>(std::make_shared<CRC16IntegrityStrategy>()),
              std::shared_ptr<const IPacketIntegrityStrategy>(std::make_shared<CRC32IntegrityStrategy>())})
            byKind[s->Identifier()] = s;
    }
};

Table& TheTable() {
    static Table table;
    return table;
}

}  // namespace

std::shared_ptr<const IPacketIntegrityStrategy> Find(uint16_t kind) {
    auto& table = TheTable();
    std::lock_guard<std::mutex> guard(table.mutex);
    const auto it = table.byKind.find(kind);
    // The pointer is copied while the lock is held, so a strategy replaced later stays alive for
    // callers still using it.
    return it == table.byKind.end() ? nullptr : it->second;
}

void Add(std::shared_ptr<const IPacketIntegrityStrategy> strategy) {
    // Must precede the Identifier call below, which dereferences the pointer.
    if (!strategy) throw ArgumentNullException("strategy");
    auto& table = TheTable();
    std::lock_guard<std::mutex> guard(table.mutex);
    // std::move is only a cast here, so Identifier is still called on a filled pointer before the
    // assignment empties it.
    table.byKind[strategy->Identifier()] = std::move(strategy);
}

// Kind 0x3000 appears as 12288, and the trailing space belongs to the text.
std::string InvalidKindMessage(uint16_t kind) { return fmt::format("Invalid integrity check requested {}. ", kind); }

}  // namespace IntegrityStrategies

}  // namespace Varnok::Pelagon
