#pragma once
// One newer-platform frame taken in three steps (length word, size check,
// the rest), so the serial session, the de-framing scanner and the datagram
// sessions all fill it the same way. The checks are the codec's.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/io/MemoryStream.hpp"
#include "core/io/StreamBase.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "platform/protocol/PelagonParameter.hpp"
#include "transport/FramingPacket.hpp"
#include "transport/PacketScanner.hpp"

namespace Varnok::Pelagon {

class PelagonFramingPacket : public Communication::Scanning::FramingPacket {
public:
    // header: sync and order byte; the wrapper fixes the byte order.
    explicit PelagonFramingPacket(std::span<const uint8_t> header);
    PelagonFramingPacket(std::span<const uint8_t> header, IO::StreamFactory streamWrapper);

    // A frame from a complete array (bytes after it are ignored), valid or
    // not; none for another sync or order byte or too few bytes.
    static std::shared_ptr<PelagonFramingPacket> Create(std::span<const uint8_t> data);
    static void AddIntegrityStrategy(std::shared_ptr<const IPacketIntegrityStrategy> strategy);

    // An unknown integrity kind raises "Invalid integrity check requested {0}. ".
    bool ReadLength(IO::Stream& stream) override;
    bool CheckSize(IO::Stream& stream) override;
    // A frame that fails its integrity check or its unpacking is loaded
    // invalid and exposes no parameters at all.
    bool LoadFrom(IO::Stream& stream) override;
    // An invalid frame was likely noise: the scanner looks inside it again.
    bool IsCorrupt() const override { return loaded_ && !IsValid; }
    // By the integrity value's size; a CRC-32 until the length word is read.
    Communication::Scanning::FrameCheck Check() const override;
    // A frame cut as noise exposes no parameters either.
    bool Cut() override;
    std::shared_ptr<IO::Stream> RawData() const override { return rawData_; }

    const IO::StreamFactory& StreamWrapper() const { return streamWrapper_; }
    bool IsLight() const { return isLight_; }
    int32_t KeyLength() const { return isLight_ ? 1 : 2; }
    const std::shared_ptr<const IPacketIntegrityStrategy>& Integrity() const { return integrity_; }
    const std::vector<uint8_t>& PacketCRC() const { return packetCRC_; }
    const std::vector<uint8_t>& CalculatedCRC() const { return calculatedCRC_; }
    bool CRCValid() const { return packetCRC_ == calculatedCRC_; }
    bool PayloadParametersValid() const { return payloadParametersValid_; }
    // None unless the frame is valid.
    const std::optional<PelagonParameterList>& Parameters() const { return parameters_; }

    static std::vector<std::shared_ptr<PelagonParameter>> UnpackFull(IO::StreamBase& payload,
                                                                     const IO::StreamFactory& streamWrapper) {
        return UnpackData(payload, 2, streamWrapper);
    }
    static std::vector<std::shared_ptr<PelagonParameter>> UnpackLight(IO::StreamBase& payload,
                                                                      const IO::StreamFactory& streamWrapper) {
        return UnpackData(payload, 1, streamWrapper);
    }

private:
    std::shared_ptr<IO::MemoryStream> rawData_;
    std::shared_ptr<IO::StreamBase> rawWriter_;
    IO::StreamFactory streamWrapper_;
    bool lengthRead_ = false;
    bool loaded_ = false;
    bool isLight_ = false;
    std::shared_ptr<const IPacketIntegrityStrategy> integrity_;
    std::vector<uint8_t> packetCRC_;
    std::vector<uint8_t> calculatedCRC_;
    bool payloadParametersValid_ = false;
    std::optional<PelagonParameterList> parameters_;
};

// The frame as the de-framing scanner takes it from a stream: a length word
// or content that raises an error is only noise that began like a frame, so
// the frame completes corrupt and the scanner searches again from the byte
// after its start byte.
class ScannedPelagonFrame final : public PelagonFramingPacket {
public:
    using PelagonFramingPacket::PelagonFramingPacket;

    // Both byte orders' start sequences, each building this frame.
    static void AddStrategiesTo(Communication::Scanning::PacketScanner& scanner);

    bool ReadLength(IO::Stream& stream) override;
    bool CheckSize(IO::Stream& stream) override { return failed_ || PelagonFramingPacket::CheckSize(stream); }
    bool LoadFrom(IO::Stream& stream) override;
    bool IsCorrupt() const override { return failed_ || PelagonFramingPacket::IsCorrupt(); }

private:
    bool failed_ = false;
};

}  // namespace Varnok::Pelagon
