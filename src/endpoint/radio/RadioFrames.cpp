#include "endpoint/radio/RadioFrames.hpp"

#include <algorithm>
#include <optional>

#include "core/Exceptions.hpp"
#include "core/io/CRC16.hpp"

namespace Varnok::Communication::Teskar {

namespace {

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
    if (requiresLengthReading_ && Remaining(stream) > 0) {
        Length = NextByte(stream);
        rawData_->WriteByte(static_cast<uint8_t>(Length));
        requiresLengthReading_ = false;
    }
    return !requiresLengthReading_;
}

bool KeepAliveFramingPacket::CheckSize(IO::Stream& stream) {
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

namespace {

bool IsZelSync(std::span<const uint8_t> bytes) {
    static constexpr std::array<uint8_t, 4> First{0xEC, 0x62, 0xEC, 0x62};
    static constexpr std::array<uint8_t, 4> Second{0xD3, 0x91, 0xD3, 0x91};
    return std::ranges::equal(bytes, First) || std::ranges::equal(bytes, Second);
}

// The size of the whole Zel frame whose checksum holds at bytes[at...], if one does.
std::optional<std::size_t> ValidZelFrameAt(std::span<const uint8_t> bytes, std::size_t at) {
    if (bytes.size() - at < 5 || !IsZelSync(bytes.subspan(at, 4))) return std::nullopt;
    const std::size_t length = bytes[at + 4];
    // Sync, length, L + 1 bytes, checksum, channel.
    if (length < ZelFramingPacket::HeaderLength || bytes.size() - at < length + 8) return std::nullopt;
    uint32_t sum = 0;
    for (std::size_t i = at; i < at + length + 6; ++i) sum += bytes[i];
    if (bytes[at + length + 6] != static_cast<uint8_t>(sum)) return std::nullopt;
    return length + 8;
}

// The same for a Vor frame whose CRC holds (the signal bytes of the 80 54 3D
// form do not count towards it).
std::optional<std::size_t> ValidVorFrameAt(std::span<const uint8_t> bytes, std::size_t at) {
    constexpr std::size_t Start = 2;
    if (bytes.size() - at < Start + Vor::RF::VorFramingPacket::CodedLength) return std::nullopt;
    if (bytes[at] != 0x54 || bytes[at + 1] != 0x3D) return std::nullopt;
    Vor::RF::VorFramingPacket frame(bytes.subspan(at, Start));
    IO::MemoryStream coded(bytes.subspan(at + Start, Vor::RF::VorFramingPacket::CodedLength), false);
    frame.LoadFrom(coded);
    if (!frame.IsValid) return std::nullopt;
    return Start + Vor::RF::VorFramingPacket::CodedLength;
}

// Looks behind the start of the frame being read, which has taken `consumed`
// bytes of the stream so far, for another frame already whole and valid. With
// `endingAfter`, only a frame that starts before that many bytes from here and
// runs past them counts.
bool ValidFrameBehind(IO::Stream& stream, int64_t consumed, std::optional<int64_t> endingAfter = std::nullopt) {
    const int64_t position = stream.Position();
    const int64_t from = std::max<int64_t>(0, position - consumed + 1);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(stream.Length() - from));
    stream.SetPosition(from);
    stream.Read(bytes);
    stream.SetPosition(position);
    const auto end = static_cast<std::size_t>(position - from + endingAfter.value_or(0));
    for (std::size_t at = 0; at < bytes.size() && (!endingAfter || at < end); ++at) {
        auto size = ValidZelFrameAt(bytes, at);
        if (!size) size = ValidVorFrameAt(bytes, at);
        if (size && (!endingAfter || at + *size > end)) return true;
    }
    return false;
}

}  // namespace

bool ZelFramingPacket::CheckSize(IO::Stream& stream) {
    if (requiresLengthReading_) return false;
    // Two valid frames cannot overlap: when a whole one starts inside this
    // frame and runs past its end, this frame's start was noise whose checksum
    // held by chance, and it would swallow the real one.
    if (Remaining(stream) >= Length + 3) {
        cut_ = ValidFrameBehind(stream, rawData_->Length(), Length + 3);
        return true;
    }
    cut_ = ValidFrameBehind(stream, rawData_->Length());
    return cut_;
}

bool ZelFramingPacket::LoadFrom(IO::Stream& stream) {
    IsValid = !cut_ && Length >= HeaderLength;
    if (!IsValid) return true;
    PacketReceived = DateTime::UtcNow();
    std::vector<uint8_t> body(static_cast<std::size_t>(Length) + 1);  // identifiers, type, payload, RSSI
    for (auto& b : body) b = NextByte(stream);
    Destination = static_cast<uint32_t>(body[0] | body[1] << 8 | body[2] << 16 | static_cast<uint32_t>(body[3]) << 24);
    Source = static_cast<uint32_t>(body[4] | body[5] << 8 | body[6] << 16 | static_cast<uint32_t>(body[7]) << 24);
    MessageType = body[8];
    RSSI = body.back();
    rawData_->Write(body);
    uint32_t sum = 0;
    for (const uint8_t b : rawData_->ToArray()) sum += b;
    Checksum = NextByte(stream);
    ReceiveChannel = NextByte(stream);
    IsValid = Checksum == static_cast<uint8_t>(sum);
    rawData_->WriteByte(Checksum);
    rawData_->WriteByte(ReceiveChannel);
    rawData_->SetPosition(0);
    Payload =
        std::make_shared<IO::MemoryStream>(std::vector<uint8_t>(body.begin() + HeaderLength, body.end() - 1), false);
    return true;
}

std::vector<uint8_t> ZelFramingPacket::Encode(uint32_t destination, uint32_t source, uint8_t messageType,
                                              std::span<const uint8_t> payload, uint8_t rssi, uint8_t receiveChannel) {
    if (payload.size() > 255 - HeaderLength) throw ArgumentOutOfRangeException("payload");
    std::vector<uint8_t> frame{0xEC, 0x62, 0xEC, 0x62, static_cast<uint8_t>(payload.size() + HeaderLength)};
    for (const uint32_t v : {destination, source})
        for (int i = 0; i < 4; ++i) frame.push_back(static_cast<uint8_t>(v >> (8 * i)));
    frame.push_back(messageType);
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.push_back(rssi);
    uint32_t sum = 0;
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
    hasRssi_ = headerBuffer[0] == 0x80;
    Length = hasRssi_ ? 17 : 15;
    rawData_->Write(headerBuffer);
}

bool VorFramingPacket::CheckSize(IO::Stream& stream) { return Remaining(stream) >= Length; }

bool VorFramingPacket::IsKeepAlivePattern(std::span<const uint8_t> coded) {
    if (coded.size() != CodedLength || coded[0] != 0x00) return false;
    return std::all_of(coded.begin() + 1, coded.end(), [](uint8_t b) { return b == 0x01; });
}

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
    const Decoding decoded = DecodeTeskarPacket(coded);
    successfullyDecoded_ = decoded.Valid;
    rawPayload_.assign(decoded.Bytes.begin(), decoded.Bytes.end());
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
        const uint16_t crc = VorCrc(std::span<const uint8_t>(rawPayload_).first(8));
        IsValid = rawPayload_[8] == static_cast<uint8_t>(crc >> 8) && rawPayload_[9] == static_cast<uint8_t>(crc);
    }
    return true;
}

}  // namespace Vor::RF

}  // namespace Varnok::Communication::Teskar
