#pragma once
// The Vor edition's command set: a few typed exchanges and reads and writes
// of the endpoint's memory at fixed addresses, each memory value one alias.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/services/Clock.hpp"
#include "transport/IRawCommunications.hpp"

namespace Varnok::Communication::Teskar::Vor {

namespace MessageTypes {
inline constexpr uint8_t Identity = 0x01;
inline constexpr uint8_t SignOn = 0x03;
inline constexpr uint8_t Challenge = 0x04;
inline constexpr uint8_t ReadMemory = 0x08;
inline constexpr uint8_t WriteMemory = 0x09;
inline constexpr uint8_t PauseRadio = 0x0B;
inline constexpr uint8_t Profile = 0x0C;
}  // namespace MessageTypes

struct VorExchangeSettings {
    // Payload offsets kept out of the block log.
    std::size_t SecretOffset = 0;
    std::size_t SecretCount = 0;
};

class VorExchange {
public:
    VorExchange() = delete;

    // One exchange with a fixed-length reply of replyLength bytes; the reply's
    // data: the bytes after the first two (none for a reply of 2 or fewer).
    static std::vector<uint8_t> Send(IRawCommunications& channel, Services::IClock& clock, uint8_t type,
                                     std::span<const uint8_t> payload, int32_t replyLength,
                                     const VorExchangeSettings& settings = {});
};

class VorMemory {
public:
    VorMemory() = delete;

    // count bytes from address (a reply of count + 2 bytes).
    static std::vector<uint8_t> Read(IRawCommunications& channel, Services::IClock& clock, uint16_t address,
                                     uint8_t count);
    // Acknowledged by the start byte alone.
    static void Write(IRawCommunications& channel, Services::IClock& clock, uint16_t address,
                      std::span<const uint8_t> data);
};

// An unsigned value of sizeof(T) bytes, little-endian, at Address.
template <uint16_t Address, class T>
struct VorMemoryValue {
    static constexpr uint16_t At = Address;

    static T Get(IRawCommunications& channel, Services::IClock& clock) {
        const auto bytes = VorMemory::Read(channel, clock, Address, sizeof(T));
        T value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) value = static_cast<T>(value | static_cast<T>(bytes[i]) << (8 * i));
        return value;
    }
    static void Set(IRawCommunications& channel, Services::IClock& clock, T value) {
        uint8_t bytes[sizeof(T)];
        for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
        VorMemory::Write(channel, clock, Address, bytes);
    }
};

// Bit 6 marks a profile memory that has wrapped.
using StatusByteValue = VorMemoryValue<0x0213, uint8_t>;
inline constexpr uint16_t ReadingAddress = 0x0214;
// 0x00 radio on, 0x0F radio off; its bits give the operating mode.
using RadioControlValue = VorMemoryValue<0x0219, uint8_t>;
// Low 12 bits the interval in minutes, high 4 bits a code.
using ProfileIntervalValue = VorMemoryValue<0x021A, uint16_t>;
// Bit 7: the endpoint keeps a profile.
using ProfilingAbilityValue = VorMemoryValue<0x021B, uint8_t>;
// Minutes since the newest profile read.
using ProfileAgeValue = VorMemoryValue<0x021C, uint16_t>;
using ReadingRatioNumeratorValue = VorMemoryValue<0x027A, uint8_t>;
using ReadingRatioDenominatorValue = VorMemoryValue<0x027B, uint8_t>;
using ReadingRolloverValue = VorMemoryValue<0x027C, uint32_t>;
using HighPowerValue = VorMemoryValue<0x02D3, uint8_t>;
using ProfileLayoutValue = VorMemoryValue<0x02FC, uint16_t>;
// The status byte and the five after it; the sixth is the profile position.
inline constexpr uint8_t ProfileBlockLength = 6;

}  // namespace Varnok::Communication::Teskar::Vor
