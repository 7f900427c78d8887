/*
 * Turns the transceiver's serial bytes into three kinds of frame, each built from the start bytes
 * that announced it. ReadLength, CheckSize and LoadFrom then run in that order: the first takes
 * the length where there is one, the second waits for enough bytes, and the third consumes them
 * without checking again. The bytes taken also go into rawData_, which is rewound once a body is
 * loaded, so a reader starts at the first start byte. AddRadioStrategiesTo ties the start
 * sequences to the frame kinds.
 */
#include "endpoint/radio/RadioFrames.hpp"

#include <algorithm>

#include "core/Exceptions.hpp"
#include "core/io/CRC16.hpp"

namespace Varnok::Communication::Teskar {

namespace {

// Counts from the current position, so a length byte already taken is no longer included.
int64_t Remaining(IO::Stream& stream) { return stream.Length() - stream.Position(); }

// Bytes past the end read as zero; callers check the size first.
uint8_t NextByte(IO::Stream& stream) {
    const int32_t value = stream.ReadByte();
    return value < 0 ? 0 : static_cast<uint8_t>(value);
}

void RequireHeader(std::span<const uint8_t> headerBuffer) {
    if (headerBuffer.empty()) throw ArgumentNullException("headerBuffer");
}

}  // namespace

KeepAliveFramingPacket::KeepAliveFramingPacket(std::span<const uint8_t> headerBuffer) {
    RequireHeader(headerBuffer);
    rawData_->Write(headerBuffer);
}

bool KeepAliveFramingPacket::ReadLength(IO::Stream& stream) {
    // The flag lets the length be taken once only. While the body is still arriving, a repeated
    // call would otherwise eat a data byte as a new length.
    if (requiresLengthReading_ && Remaining(stream) > 0) {
        Length = NextByte(stream);
        rawData_->WriteByte(static_cast<uint8_t>(Length));
        requiresLengthReading_ = false;
    }
    return !requiresLengthReading_;
}

bool KeepAliveFramingPacket::CheckSize(IO::Stream& stream) {
    // IsCorrupt looks at Length, so the flag is tested first. Length 1 waits for one byte, Length
    // 0 for none, and Length 7 completes without waiting.
    return !requiresLengthReading_ && (IsCorrupt() || Remaining(stream) >= Length);
}

bool KeepAliveFramingPacket::LoadFrom(IO::Stream& stream) {
    PacketReceived = DateTime::Now();
    if (!IsCorrupt())
        for (int32_t i = 0; i < Length; ++i) rawData_->WriteByte(NextByte(stream));
    rawData_->SetPosition(0);
    return true;
}

namespace Zel::RF {

ZelFramingPacket::ZelFramingPacket(std::span<const uint8_t> headerBuffer) {
    RequireHeader(headerBuffer);
    rawData_->Write(headerBuffer);
}

bool ZelFramingPacket::ReadLength(IO::Stream& stream) {
    if (requiresLengthReading_ && Remaining(stream) > 0) {
        Length = NextByte(stream);
        rawData_->WriteByte(static_cast<uint8_t>(Length));
        requiresLengthReading_ = false;
    }
    return !requiresLengthReading_;
}

bool ZelFramingPacket::CheckSize(IO::Stream& stream) {
    // Length covers the identifiers, type and payload; the 3 are RSSI, checksum and receive
    // channel. A frame without payload has Length 9 and needs 12 more bytes.
    return !requiresLengthReading_ && Remaining(stream) >= Length + 3;
}

bool ZelFramingPacket::LoadFrom(IO::Stream& stream) {
    // A shorter length cannot hold both identifiers and the type. The frame ends here as invalid
    // with its body left in the stream; with Length 0, body[8] below would lie outside the vector.
    IsValid = Length >= HeaderLength;
    if (!IsValid) return true;
    PacketReceived = DateTime::UtcNow();
    std::vector<uint8_t> body(static_cast<std::size_t>(Length) + 1);  // identifiers, type, payload, RSSI
    for (auto& b : body) b = NextByte(stream);
    // Least significant byte first: 01 02 03 04 gives 0x04030201. The top byte is made unsigned
    // before the shift so that it never lands in the sign bit of an int.
    Destination = static_cast<uint32_t>(body[0] | body[1] << 8 | body[2] << 16 | static_cast<uint32_t>(body[3]) << 24);
    Source = static_cast<uint32_t>(body[4] | body[5] << 8 | body[6] << 16 | static_cast<uint32_t>(body[7]) << 24);
    MessageType = body[8];
    RSSI = body.back();
    rawData_->Write(body);
    uint32_t sum = 0;
    // rawData_ now holds start bytes, length and body, which is what the checksum covers. The
    // checksum itself must be written only after this loop.
    for (const uint8_t b : rawData_->ToArray()) sum += b;
    Checksum = NextByte(stream);
    ReceiveChannel = NextByte(stream);
    IsValid = Checksum == static_cast<uint8_t>(sum);
    rawData_->WriteByte(Checksum);
    rawData_->WriteByte(ReceiveChannel);
    rawData_->SetPosition(0);
    // Drops the nine header bytes and the trailing RSSI: Length 12 gives a 13-byte body and a
    // 3-byte payload. It is filled even when the checksum does not match.
    Payload =
        std::make_shared<IO::MemoryStream>(std::vector<uint8_t>(body.begin() + HeaderLength, body.end() - 1), false);
    return true;
}

std::vector<uint8_t> ZelFramingPacket::Encode(uint32_t destination, uint32_t source, uint8_t messageType,
                                              std::span<const uint8_t> payload, uint8_t rssi, uint8_t receiveChannel) {
    // The length field is one byte and also counts the nine header bytes, so 246 payload bytes is
    // the limit.
    if (payload.size() > 255 - HeaderLength) throw ArgumentOutOfRangeException("payload");
    std::vector<uint8_t> frame{0xEC, 0x62, 0xEC, 0x62, static_cast<uint8_t>(payload.size() + HeaderLength)};
    for (const uint32_t v : {destination, source})
        for (int i = 0; i < 4; ++i) frame.push_back(static_cast<uint8_t>(v >> (8 * i)));
    frame.push_back(messageType);
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.push_back(rssi);
    uint32_t sum = 0;
    // Runs after the RSSI is appended and before the channel, to match LoadFrom. Destination 1,
    // source 2, type 4, no payload and RSSI 0x50 sum to 0x2FC, so the checksum is 0xFC.
    for (const uint8_t b : frame) sum += b;
    frame.push_back(static_cast<uint8_t>(sum));
    frame.push_back(receiveChannel);
    return frame;
}

}  // namespace Zel::RF

namespace Vor::RF {

namespace {

// EN 13757-4 3-out-of-6: the code word of each nibble 0..F.
constexpr std::array<uint8_t, 16> CodeWords{0x16, 0x0D, 0x0E, 0x0B, 0x1C, 0x19, 0x1A, 0x13,
                                            0x2C, 0x25, 0x26, 0x23, 0x34, 0x31, 0x32, 0x29};

// Inverts CodeWords: entry 0x16 holds 0 and entry 0x0D holds 1. Entries that are no code word stay
// 0xFF, which the decoder tells from a nibble because it is above 0x0F.
constexpr std::array<uint8_t, 256> MakeExpandedData() {
    std::array<uint8_t, 256> table{};
    for (auto& v : table) v = 0xFF;
    for (uint8_t nibble = 0; nibble < 16; ++nibble) table[CodeWords[nibble]] = nibble;
    return table;
}

constexpr std::array<uint8_t, 256> byteExpandedData = MakeExpandedData();

}  // namespace

VorFramingPacket::VorFramingPacket(std::span<const uint8_t> headerBuffer) {
    if (headerBuffer.empty()) throw InvalidOperationException("Sequence contains no elements");
    // There is no length byte, so the first start byte decides the size: 15 coded bytes, or 17
    // with the two signal bytes.
    hasRssi_ = headerBuffer[0] == 0x80;
    Length = hasRssi_ ? 17 : 15;
    rawData_->Write(headerBuffer);
}

bool VorFramingPacket::CheckSize(IO::Stream& stream) { return Remaining(stream) >= Length; }

bool VorFramingPacket::IsKeepAlivePattern(std::span<const uint8_t> coded) {
    if (coded.size() != CodedLength || coded[0] != 0x00) return false;
    return std::all_of(coded.begin() + 1, coded.end(), [](uint8_t b) { return b == 0x01; });
}

// Each group of three bytes holds four 6-bit words and yields two bytes. For example 58 D3 8B
// splits into 16 0D 0E 0B, the nibbles 0 1 2 3, and so 01 23.
VorFramingPacket::Decoding VorFramingPacket::DecodeTeskarPacket(std::span<const uint8_t, CodedLength> toDecode) {
    Decoding result;
    for (std::size_t g = 0; g < 5; ++g) {
        const uint8_t b0 = toDecode[3 * g], b1 = toDecode[3 * g + 1], b2 = toDecode[3 * g + 2];
        const std::array<uint8_t, 4> words{static_cast<uint8_t>(b0 >> 2), static_cast<uint8_t>((b0 & 3) << 4 | b1 >> 4),
                                           static_cast<uint8_t>((b1 & 0x0F) << 2 | b2 >> 6),
                                           static_cast<uint8_t>(b2 & 0x3F)};
        std::array<uint8_t, 4> nibbles{};
        for (std::size_t i = 0; i < 4; ++i) {
            const uint8_t value = byteExpandedData[words[i]];
            // A bad word does not stop the decoding. Its nibble becomes 0 and the whole result is
            // marked, so Bytes is complete but not to be relied on when Valid is false.
            if (value >= 0x10) result.Valid = false;
            nibbles[i] = value >= 0x10 ? 0 : value;
        }
        result.Bytes[2 * g] = static_cast<uint8_t>(nibbles[0] << 4 | nibbles[1]);
        result.Bytes[2 * g + 1] = static_cast<uint8_t>(nibbles[2] << 4 | nibbles[3]);
    }
    return result;
}

std::array<uint8_t, VorFramingPacket::CodedLength> VorFramingPacket::EncodeTeskarPacket(
    std::span<const uint8_t, 10> data) {
    std::array<uint8_t, CodedLength> coded{};
    for (std::size_t g = 0; g < 5; ++g) {
        // Packs four code words into 24 bits, first nibble on top, the exact reverse of the split
        // in DecodeTeskarPacket.
        const uint32_t bits = static_cast<uint32_t>(CodeWords[data[2 * g] >> 4]) << 18 |
                              static_cast<uint32_t>(CodeWords[data[2 * g] & 0x0F]) << 12 |
                              static_cast<uint32_t>(CodeWords[data[2 * g + 1] >> 4]) << 6 |
                              CodeWords[data[2 * g + 1] & 0x0F];
        coded[3 * g] = static_cast<uint8_t>(bits >> 16);
        coded[3 * g + 1] = static_cast<uint8_t>(bits >> 8);
        coded[3 * g + 2] = static_cast<uint8_t>(bits);
    }
    return coded;
}

namespace {
uint16_t VorCrc(std::span<const uint8_t> data) {
    auto crc = CRC16::Create("Vor");
    const auto hash = crc->ComputeHash(data);  // least significant first
    return static_cast<uint16_t>(hash[0] | hash[1] << 8);
}
}  // namespace

std::array<uint8_t, VorFramingPacket::CodedLength> VorFramingPacket::EncodeTelegram(
    std::span<const uint8_t, 8> telegram) {
    std::array<uint8_t, 10> data{};
    std::copy(telegram.begin(), telegram.end(), data.begin());
    const uint16_t crc = VorCrc(telegram);
    data[8] = static_cast<uint8_t>(crc >> 8);
    data[9] = static_cast<uint8_t>(crc);
    return EncodeTeskarPacket(data);
}

bool VorFramingPacket::LoadFrom(IO::Stream& stream) {
    PacketReceived = DateTime::UtcNow();
    std::array<uint8_t, CodedLength> coded{};
    for (auto& b : coded) b = NextByte(stream);
    rawData_->Write(coded);
    IsKeepAlive = IsKeepAlivePattern(coded);
    // The pattern is compared on the coded bytes, because its first word, 000000, is no code word
    // and the decoder always rejects it.
    const Decoding decoded = DecodeTeskarPacket(coded);
    successfullyDecoded_ = decoded.Valid;
    rawPayload_.assign(decoded.Bytes.begin(), decoded.Bytes.end());
    // The signal bytes are not line coded, so they are appended as received, and the payload is 10
    // or 12 bytes long.
    if (hasRssi_) {
        for (int i = 0; i < 2; ++i) {
            const uint8_t b = NextByte(stream);
            rawPayload_.push_back(b);
            rawData_->WriteByte(b);
        }
    }
    rawData_->SetPosition(0);
    Payload = std::make_shared<IO::MemoryStream>(rawPayload_, false);
    if (successfullyDecoded_) {
        // Compared only after a clean decode, since bad words were replaced by 0. The first eight
        // bytes are the telegram; bytes 8 and 9 hold the CRC, high byte first, as EncodeTelegram
        // writes it.
        const uint16_t crc = VorCrc(std::span<const uint8_t>(rawPayload_).first(8));
        IsValid = rawPayload_[8] == static_cast<uint8_t>(crc >> 8) && rawPayload_[9] == static_cast<uint8_t>(crc);
    }
    return true;
}

}  // namespace Vor::RF

void AddRadioStrategiesTo(Scanning::PacketScanner& scanner) {
    auto zel = [](std::span<const uint8_t> h) { return std::make_shared<Zel::RF::ZelFramingPacket>(h); };
    auto vor = [](std::span<const uint8_t> h) { return std::make_shared<Vor::RF::VorFramingPacket>(h); };
    scanner.AddFramingStrategy({0xEC, 0x62, 0xEC, 0x62}, zel);
    scanner.AddFramingStrategy({0xD3, 0x91, 0xD3, 0x91}, zel);
    // One creator serves both Vor sequences because the constructor tells them apart by the first
    // start byte.
    scanner.AddFramingStrategy({0x80, 0x54, 0x3D}, vor);
    scanner.AddFramingStrategy({0x54, 0x3D}, vor);
    scanner.AddFramingStrategy({0x4B},
                               [](std::span<const uint8_t> h) { return std::make_shared<KeepAliveFramingPacket>(h); });
}

}  // namespace Varnok::Communication::Teskar
