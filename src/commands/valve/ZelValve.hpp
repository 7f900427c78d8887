#pragma once
// The valve endpoint of the Zel edition: its position and status word, its
// move, re-home and storage-mode requests, and the result codes they answer.
#include <cstdint>
#include <functional>

#include "commands/CommandEnvironment.hpp"
#include "commands/wakeup/IComms.hpp"
#include "errors/CodedError.hpp"

namespace Varnok::Ostrel::Commands::ZelValve {

inline constexpr uint8_t ReadPosition = 0xA0;
inline constexpr uint8_t Move = 0xA1;
inline constexpr uint8_t Rehome = 0xA3;
inline constexpr uint8_t ExtendedStatus = 0x13;
inline constexpr uint8_t StorageMode = 0x1C;

inline constexpr uint8_t Accepted = 0x00;
inline constexpr uint8_t TooManyMovements = 0xF0;
inline constexpr uint8_t MoveThroughEndpoint = 0xF1;
inline constexpr uint8_t Failed = 0xFF;

inline constexpr Services::Milliseconds PollPause{1000};
inline constexpr Services::Milliseconds PollLimit{60000};

// "DI-135" unless the endpoint is a valve.
void RequireValve(const Varnok::Communication::Teskar::Zel::Model::FirmwareVersion& firmwareVersion);

// Percent open (0xA0, its first byte).
uint8_t GetPosition(ZelComms& zel, Services::IClock& clock);
// The extended status word (0x13, 16 bits little-endian).
uint16_t GetStatusWord(ZelComms& zel, Services::IClock& clock);
// As a poll reads them: given up (OperationCanceledException) once `cancelled`
// is true, within the reads of the exchange.
uint8_t GetPosition(ZelComms& zel, Services::IClock& clock, const std::function<bool()>& cancelled);
uint16_t GetStatusWord(ZelComms& zel, Services::IClock& clock, const std::function<bool()>& cancelled);
// One request with an optional one-byte body; the reply's first byte.
uint8_t GetResult(ZelComms& zel, uint8_t messageType, std::optional<uint8_t> body, Services::IClock& clock);

// "DI-110" for 0xF1 and "DI-111" for 0xF0; returns for any other code.
void JudgeRefusal(uint8_t result);

}  // namespace Varnok::Ostrel::Commands::ZelValve
