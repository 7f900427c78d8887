#pragma once
// Assembles one request frame: entries hold their key, length and a writer
// that writes the value when the frame is built.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/io/StreamBase.hpp"
#include "platform/protocol/IntegrityStrategies.hpp"
#include "platform/protocol/PelagonPacket.hpp"
#include "platform/protocol/ValueAdds.hpp"
#include "transport/IRawCommunications.hpp"

namespace Varnok::Pelagon {

struct PelagonValueBuilder {
    uint16_t KeyValue = 0;
    ValueWriter Value;
    uint16_t Length = 0;
    // Bytes of the value (offsets from its start) that logs must not show.
    std::vector<Communication::RedactedRange> Secret;
};

// The sub-key entries of one structured value: u8 sub-key, u8 length, value.
class PelagonSubKeyValueBuilder : public ValueAdds<PelagonSubKeyValueBuilder> {
public:
    explicit PelagonSubKeyValueBuilder(IO::StreamFactory streamCreator) : streamCreator_(std::move(streamCreator)) {}
    using ValueAdds::Add;

    // A sub-key or a length past 255 is refused (ArgumentOutOfRangeException):
    // it would be written cut.
    PelagonSubKeyValueBuilder& AddEntry(uint16_t key, ValueWriter writer, uint16_t length);
    void Build(IO::StreamBase& stream) const;
    const IO::StreamFactory& StreamCreator() const { return streamCreator_; }
    const std::vector<PelagonValueBuilder>& Entries() const { return entries_; }

private:
    IO::StreamFactory streamCreator_;
    std::vector<PelagonValueBuilder> entries_;
};

class PelagonValueBuilderList : public ValueAdds<PelagonValueBuilderList> {
public:
    explicit PelagonValueBuilderList(IO::StreamFactory streamCreator) : streamCreator_(std::move(streamCreator)) {}
    using ValueAdds::Add;

    // A key already present is added as a further entry.
    PelagonValueBuilderList& AddEntry(uint16_t key, ValueWriter writer, uint16_t length);
    // The value is the sub-key entries the action adds. A firmware-update
    // start password among them is marked secret.
    PelagonValueBuilderList& AddSubKey(uint16_t key, const std::function<void(PelagonSubKeyValueBuilder&)>& action);
    static uint16_t CalcualteFieldLength(const IO::StreamFactory& streamCreator, const ValueWriter& writer) {
        return MeasureLength(streamCreator, writer);
    }

    const IO::StreamFactory& StreamCreator() const { return streamCreator_; }
    void SetStreamCreator(IO::StreamFactory streamCreator) { streamCreator_ = std::move(streamCreator); }
    std::size_t size() const { return entries_.size(); }
    std::vector<PelagonValueBuilder>::const_iterator begin() const { return entries_.begin(); }
    std::vector<PelagonValueBuilder>::const_iterator end() const { return entries_.end(); }

private:
    IO::StreamFactory streamCreator_;
    std::vector<PelagonValueBuilder> entries_;
};

// A built frame and the bytes of it that logs must mask.
struct BuiltFrame {
    std::vector<uint8_t> Bytes;
    std::vector<Communication::RedactedRange> Redacted;
};

class PelagonPacketBuilder {
public:
    static constexpr uint32_t DEFAULT_MAX_PACKET_SIZE = 1400;

    // Full, little-endian, CRC-32.
    PelagonPacketBuilder();
    explicit PelagonPacketBuilder(std::shared_ptr<const IPacketIntegrityStrategy> integrityStrat);
    // An empty text writes no identifier entry.
    explicit PelagonPacketBuilder(std::string deviceId,
                                  std::shared_ptr<const IPacketIntegrityStrategy> integrityStrat = nullptr);
    explicit PelagonPacketBuilder(uint32_t deviceId,
                                  std::shared_ptr<const IPacketIntegrityStrategy> integrityStrat = nullptr);
    // An answer to a received packet: its width, order and integrity kind,
    // acknowledging its PacketID with OK.
    explicit PelagonPacketBuilder(const PelagonPacket& respondingTo);
    // The identifier writer reads this builder's key width.
    PelagonPacketBuilder(const PelagonPacketBuilder&) = delete;
    PelagonPacketBuilder& operator=(const PelagonPacketBuilder&) = delete;

    const IO::StreamFactory& StreamCreator() const { return Parameters.StreamCreator(); }
    void SetStreamCreator(IO::StreamFactory streamCreator) { Parameters.SetStreamCreator(std::move(streamCreator)); }
    PelagonValueBuilderList Parameters;
    std::optional<uint16_t> RespondingTo;
    std::optional<PelagonResponseCode> ResponseCode;
    std::optional<uint16_t> SequenceNumber;
    bool IsLight = false;
    std::shared_ptr<const IPacketIntegrityStrategy> Integrity;
    std::function<void(IO::StreamBase&)> DeviceIdWriter;
    std::optional<std::string> DeviceId;

    uint16_t KeyLength() const { return IsLight ? 1 : 2; }

    // The frame anew from the current entries. A frame whose length would pass
    // the 4095 of the length field, or a light frame with a key or length
    // past 255, is refused with an error rather than written cut.
    std::vector<uint8_t> Build() const { return BuildFrame().Bytes; }
    BuiltFrame BuildFrame() const;
};

}  // namespace Varnok::Pelagon
