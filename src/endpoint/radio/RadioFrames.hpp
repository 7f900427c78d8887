#pragma once
// The frames the radio transceiver delivers on its serial port, as kinds of
// the PacketScanner: Zel radio frames (also the transceiver's own replies),
// Vor broadcasts in the 3-out-of-6 line code, and the transceiver keep-alive.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/io/MemoryStream.hpp"
#include "core/services/Clock.hpp"
#include "transport/FramingPacket.hpp"
#include "transport/PacketScanner.hpp"

namespace Varnok::Communication::Teskar {

// The transceiver sends each frame in one burst at line speed: a pause this
// long between two blocks means the frame being assembled was cut.
inline constexpr Services::Milliseconds RadioByteGap{200};

// Start byte 4B, length n, n data bytes kept as they are. Never valid: the
// link does not judge keep-alives.
class KeepAliveFramingPacket : public Scanning::FramingPacket {
public:
    // The transceiver answers with one status byte. A longer length is a 4B in
    // noise or in a corrupt frame: the frame completes at once without its
    // data (still delivered) and the bytes behind it are searched again, so a
    // reply behind it is neither swallowed nor held back.
    static constexpr int32_t LongestLength = 1;

    // An empty header is ArgumentNullException "headerBuffer".
    explicit KeepAliveFramingPacket(std::span<const uint8_t> headerBuffer);

    std::shared_ptr<IO::Stream> RawData() const override { return rawData_; }
    bool IsCorrupt() const override { return Length > LongestLength; }
    bool ReadLength(IO::Stream& stream) override;
    bool CheckSize(IO::Stream& stream) override;
    bool LoadFrom(IO::Stream& stream) override;

private:
    std::shared_ptr<IO::MemoryStream> rawData_ = std::make_shared<IO::MemoryStream>();
    bool requiresLengthReading_ = true;
};

namespace Zel::RF {

// Sync (4), L, Destination u32, Source u32, MessageType, L - 9 payload bytes,
// raw RSSI, Checksum (sum of every byte before it), ReceiveChannel. A start
// sequence inside a frame is its content: the scanner cuts the frame only for
// a whole valid frame inside it that runs to or past its end, and the link's
// byte gap gives up a frame still short of its bytes.
class ZelFramingPacket : public Scanning::FramingPacket {
public:
    static constexpr int32_t HeaderLength = 9;

    explicit ZelFramingPacket(std::span<const uint8_t> headerBuffer);

    uint32_t Destination = 0;
    uint32_t Source = 0;
    uint8_t MessageType = 0;
    uint8_t RSSI = 0;
    uint8_t Checksum = 0;
    uint8_t ReceiveChannel = 0;

    std::shared_ptr<IO::Stream> RawData() const override { return rawData_; }
    bool IsCorrupt() const override { return !IsValid; }
    Scanning::FrameCheck Check() const override { return Scanning::FrameCheck::Sum8; }
    bool Cut() override {
        IsValid = false;
        return true;
    }
    bool ReadLength(IO::Stream& stream) override;
    bool CheckSize(IO::Stream& stream) override;
    bool LoadFrom(IO::Stream& stream) override;

    // A whole frame as a transceiver sends it (sync EC 62 EC 62), checksum filled in.
    static std::vector<uint8_t> Encode(uint32_t destination, uint32_t source, uint8_t messageType,
                                       std::span<const uint8_t> payload, uint8_t rssi = 0x50,
                                       uint8_t receiveChannel = 9);

private:
    std::shared_ptr<IO::MemoryStream> rawData_ = std::make_shared<IO::MemoryStream>();
    bool requiresLengthReading_ = true;
};

}  // namespace Zel::RF

namespace Vor::RF {

// 54 3D then 15 coded bytes; 80 54 3D adds 2 signal-strength bytes after them.
class VorFramingPacket : public Scanning::FramingPacket {
public:
    static constexpr std::size_t CodedLength = 15;

    explicit VorFramingPacket(std::span<const uint8_t> headerBuffer);

    bool IsKeepAlive = false;
    bool HasDecodeError() const { return !successfullyDecoded_; }
    bool HasChecksumError() const { return successfullyDecoded_ && !IsValid; }
    bool HasRssi() const { return hasRssi_; }
    const std::vector<uint8_t>& DecodedPayload() const { return rawPayload_; }

    std::shared_ptr<IO::Stream> RawData() const override { return rawData_; }
    // A keep-alive is a real frame even though it never decodes.
    bool IsCorrupt() const override { return !IsValid && !IsKeepAlive; }
    // The CRC over the decoded telegram; the signal bytes behind it are unchecked.
    Scanning::FrameCheck Check() const override { return Scanning::FrameCheck::Crc16; }
    bool Cut() override {
        IsValid = false;
        IsKeepAlive = false;
        return true;
    }
    bool ReadLength(IO::Stream&) override { return true; }
    bool CheckSize(IO::Stream& stream) override;
    bool LoadFrom(IO::Stream& stream) override;

    struct Decoding {
        std::array<uint8_t, 10> Bytes{};
        bool Valid = true;
    };
    // The pure 3-out-of-6 decoder: 15 coded bytes to 10 bytes, high nibble first.
    static Decoding DecodeTeskarPacket(std::span<const uint8_t, CodedLength> toDecode);
    // The inverse, for simulators and tests: 10 bytes to 15 coded bytes.
    static std::array<uint8_t, CodedLength> EncodeTeskarPacket(std::span<const uint8_t, 10> data);
    // 8 telegram bytes to the coded part with its CRC (high byte first).
    static std::array<uint8_t, CodedLength> EncodeTelegram(std::span<const uint8_t, 8> telegram);
    static bool IsKeepAlivePattern(std::span<const uint8_t> coded);

private:
    std::shared_ptr<IO::MemoryStream> rawData_ = std::make_shared<IO::MemoryStream>();
    std::vector<uint8_t> rawPayload_;
    bool hasRssi_ = false;
    bool successfullyDecoded_ = false;
};

}  // namespace Vor::RF

// The transceiver's five start sequences (two Zel, two Vor, the keep-alive),
// in the order the link registers them: whoever scans its line scans as the link does.
void AddRadioStrategiesTo(Scanning::PacketScanner& scanner);

}  // namespace Varnok::Communication::Teskar
