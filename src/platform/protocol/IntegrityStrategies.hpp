#pragma once
// The integrity value that closes every newer-platform frame: an 8-bit
// checksum, a CRC-16 or a CRC-32, chosen by bits 14-12 of the length word.
// Strategies hold no state; one instance serves every frame.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/io/StreamBase.hpp"

namespace Varnok::Pelagon {

class IPacketIntegrityStrategy {
public:
    virtual ~IPacketIntegrityStrategy() = default;
    // The integrity-kind bits as they stand in the length word.
    virtual uint16_t Identifier() const = 0;
    virtual int32_t Size() const = 0;
    // Low byte first for both CRCs, so Read and Calculate compare byte for byte.
    virtual std::vector<uint8_t> Calculate(std::span<const uint8_t> data) const = 0;
    virtual std::vector<uint8_t> Read(IO::StreamBase& stream) const = 0;
    virtual void Write(IO::StreamBase& stream, std::span<const uint8_t> data) const = 0;
};

class ChecksumIntegrityStrategy final : public IPacketIntegrityStrategy {
public:
    uint16_t Identifier() const override { return 0x0000; }
    int32_t Size() const override { return 1; }
    std::vector<uint8_t> Calculate(std::span<const uint8_t> data) const override;
    std::vector<uint8_t> Read(IO::StreamBase& stream) const override;
    void Write(IO::StreamBase& stream, std::span<const uint8_t> data) const override;
};

class CRC16IntegrityStrategy final : public IPacketIntegrityStrategy {
public:
    uint16_t Identifier() const override { return 0x1000; }
    int32_t Size() const override { return 2; }
    std::vector<uint8_t> Calculate(std::span<const uint8_t> data) const override;
    std::vector<uint8_t> Read(IO::StreamBase& stream) const override;
    void Write(IO::StreamBase& stream, std::span<const uint8_t> data) const override;
};

class CRC32IntegrityStrategy final : public IPacketIntegrityStrategy {
public:
    uint16_t Identifier() const override { return 0x2000; }
    int32_t Size() const override { return 4; }
    std::vector<uint8_t> Calculate(std::span<const uint8_t> data) const override;
    std::vector<uint8_t> Read(IO::StreamBase& stream) const override;
    void Write(IO::StreamBase& stream, std::span<const uint8_t> data) const override;
};

// The class-wide table from integrity kind (the length word AND 0x7000) to its
// strategy, filled with the three kinds on first use.
namespace IntegrityStrategies {
// None for a kind nobody registered.
std::shared_ptr<const IPacketIntegrityStrategy> Find(uint16_t kind);
// Replaces a strategy registered under the same Identifier.
void Add(std::shared_ptr<const IPacketIntegrityStrategy> strategy);
// "Invalid integrity check requested {0}. " with the masked kind in decimal.
std::string InvalidKindMessage(uint16_t kind);
}  // namespace IntegrityStrategies

}  // namespace Varnok::Pelagon
